// The two web pages that the app opens in the browser.
#pragma once

#include <string>

namespace demo {

const std::string& privacyPage();
const std::string& discountsPage();

} // namespace demo
