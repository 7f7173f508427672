// Draws the game's icon at the sizes a desktop asks for, into a hicolor icon theme tree:
//   rubble-icon --out DIR  ->  DIR/hicolor/<N>x<N>/apps/rubble.png
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "icon/IconArt.h"

int main(int argc, char** argv) {
    CLI::App cli{"Draws the game's icon in every desktop size"};
    std::string out;
    std::string name = "rubble";
    cli.add_option("--out", out, "folder that receives hicolor/<N>x<N>/apps/<name>.png")->required();
    cli.add_option("--name", name, "icon name (file name without .png)");
    CLI11_PARSE(cli, argc, argv);
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // Each size gets its own folder below the theme root, so 48 goes to hicolor/48x48/apps.
        const std::filesystem::path dir =
            std::filesystem::path(out) / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        // A folder that already exists leaves ec clear, so the tool can run again over the same
        // tree and replace its icons.
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            spdlog::error("icon: cannot create {}: {}", dir.string(), ec.message());
            return 1;
        }
        const auto rgba = icon::DrawIcon(size);
        const std::string file = (dir / (name + ".png")).string();
        // The last argument is the byte length of a row: four channels with no padding, so 64
        // bytes at size 16. A result of zero means failure, which ends the run with the smaller
        // sizes already on disk.
        if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4)) {
            spdlog::error("icon: cannot write {}", file);
            return 1;
        }
    }
    return 0;
}
