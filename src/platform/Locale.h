#pragma once

#include <string>

#include <locale.h>

namespace vyr::platform {

/// While it lives, printf, strtod and their kin work in the C locale on this thread.
class CLocaleScope {
public:
    CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
    ~CLocaleScope();

private:
    locale_t m_previous;
};

/// The local time in a strftime format. Empty when it would take more than 127 characters.
std::string formatLocalTime(const std::string& format);

} // namespace vyr::platform
