// Runs a fuzz target's entry point once on every file under the folders given on the command line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // An argument may also be a single file. The directory iterator then reports an error
        // through ec and its loop does not run; a path that does not exist adds nothing in the
        // same way.
        if (fs::is_regular_file(argv[i], ec)) files.emplace_back(argv[i]);
        for (fs::recursive_directory_iterator it(argv[i], ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
    }
    // Fails on an empty list so that a mistyped folder does not look like a successful replay.
    if (files.empty()) {
        std::fprintf(stderr, "no seed files found\n");
        return 1;
    }
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        // Read in binary and whole; an empty file is passed on with size 0.
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
