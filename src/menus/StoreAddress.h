#pragma once

#include <string>

namespace eng {
class AppServices;
}

/// The game's pages in the browser: the store page (a prefix, the company name, ".", the product name
/// without spaces) and the developer page.
class StoreAddress {
public:
    /// Store-page prefix used unless the scene sets another one.
    static constexpr const char* kDefaultStorePrefix = "https://store.example.com/app/";
    /// Developer page used unless the scene sets another one.
    static constexpr const char* kDefaultDeveloperPage = "https://www.example.com/developer";

    /// `prefix` + company + "." + product with every space removed.
    static std::string StorePage(const std::string& prefix, const std::string& company, const std::string& product);
    /// The same from the application's names.
    static std::string StorePage(const std::string& prefix, const eng::AppServices& app);
};
