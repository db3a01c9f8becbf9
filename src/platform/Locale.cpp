#include "platform/Locale.h"

#include <array>
#include <ctime>

namespace vyr::platform {

namespace {

locale_t cLocale() {
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return s_locale;
}

} // namespace

CLocaleScope::CLocaleScope() : m_previous(uselocale(cLocale())) {}

CLocaleScope::~CLocaleScope() {
    uselocale(m_previous);
}

std::string formatLocalTime(const std::string& format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 128> text{};
    return {text.data(), std::strftime(text.data(), text.size(), format.c_str(), &local)};
}

} // namespace vyr::platform
