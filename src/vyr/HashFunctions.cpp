/*
 * Finds a prime by trial division, starting from the absolute value of `n` made odd: 8 starts at
 * 9, which 3 divides, and ends at 11.
 */
#include <vyr/HashFunctions.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vyr {

namespace {

bool hasOddDivisor(std::int64_t number) {
    for (std::int64_t divisor = 3; divisor * divisor <= number; divisor += 2) {
        if (number % divisor == 0)
            return true;
    }
    return false;
}

} // namespace

std::int32_t nextPrime(std::int32_t n) {
    constexpr std::int64_t LARGEST_PRIME = std::numeric_limits<std::int32_t>::max();
    // In 64 bits, since the absolute value of the smallest 32-bit number does not fit in 32. The
    // cap is itself prime, so the search cannot go past it.
    std::int64_t candidate = std::min(std::abs(std::int64_t(n)) | 1, LARGEST_PRIME);
    while (hasOddDivisor(candidate))
        candidate += 2;
    return static_cast<std::int32_t>(candidate);
}

} // namespace vyr
