#pragma once

namespace vyr::test {

/// Gives the process a locale that writes 1234.5 as "1.234,5", for C and C++ alike, for as long as it lives.
class CommaLocale {
public:
    CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    ~CommaLocale();
};

} // namespace vyr::test
