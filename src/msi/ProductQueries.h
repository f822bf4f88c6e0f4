#pragma once

#include <string>

// A product attribute ("ProductName", "InstallLocation", ...) from Windows Installer; empty
// when the product code is empty, the service gives no value, or the ANSI code page cannot
// hold the value exactly.
std::string QueryProductInfo(const std::string& productCode, const std::string& attribute);

// The path of a product's component; empty when the product code is empty, there is none, or
// the ANSI code page cannot hold it exactly.
std::string QueryComponentPath(const std::string& productCode, const std::string& componentCode);
