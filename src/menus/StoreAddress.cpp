/*
 * Builds the store address by plain joining, with nothing escaped: prefix "p/", company "Co" and
 * product "My Big Game" give "p/Co.MyBigGame".
 */
#include "menus/StoreAddress.h"

#include <algorithm>

#include "platform/app/AppServices.h"

std::string StoreAddress::StorePage(const std::string& prefix, const std::string& company, const std::string& product) {
    std::string name = product;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return prefix + company + "." + name;
}

std::string StoreAddress::StorePage(const std::string& prefix, const eng::AppServices& app) {
    return StorePage(prefix, app.CompanyName(), app.ProductName());
}
