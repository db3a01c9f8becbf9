/*
 * Switches number formatting to a decimal comma, through setlocale for C and through a facet of
 * the global locale for C++, and back to the classic locale at the end.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <stdexcept>

namespace vyr::test {

namespace {

struct CommaPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

CommaLocale::CommaLocale() {
    setenv("LOCPATH", VYR_TEST_LOCALES, true);
    const bool isSet = std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
    unsetenv("LOCPATH");
    if (!isSet)
        throw std::runtime_error("there is no locale de_DE in " VYR_TEST_LOCALES);
    std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
}

CommaLocale::~CommaLocale() {
    // The classic locale has a name, "C", so this resets LC_NUMERIC too.
    std::locale::global(std::locale::classic());
}

} // namespace vyr::test
