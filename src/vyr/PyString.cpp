/*
 * Makes pystring's functions usable with VyrString and vyr::Vector. Each wrapper turns its strings
 * into std::string references through plain(), calls the library function of the same name and
 * converts the result back. Functions that yield several strings fill the caller's vector through
 * assign(). The wrappers check nothing themselves, so the treatment of ranges and empty arguments
 * is pystring's.
 */
#include <vyr/PyString.h>

#include <pystring/pystring.h>

#include <string>
#include <vector>

namespace pystring {

namespace {

/// Picks pystring's own overload.
const std::string& plain(const VyrString& text) {
    // Without this conversion a wrapper would be the best match for its own call and would recurse
    // without end.
    return text;
}

// The parts are computed before the result is cleared, so the text being split may itself be an
// element of that vector. They are taken by value so that each string can be moved out.
void assign(vyr::Vector<VyrString>& result, std::vector<std::string> parts) {
    // Old contents are dropped, not appended to, while the buffer is kept for the new parts.
    result.clear(vyr::Container::KEEP_BUFFER);
    for (std::string& part : parts)
        result.push_back(std::move(part));
}

} // namespace

// As in Python, negative positions count from the end of the text, here and in the searches below.
bool startswith(const VyrString& text, const VyrString& prefix, int start, int end) {
    return startswith(plain(text), plain(prefix), start, end);
}

bool endswith(const VyrString& text, const VyrString& suffix, int start, int end) {
    return endswith(plain(text), plain(suffix), start, end);
}

// Matches do not overlap: "aa" occurs twice in "aaaa".
int count(const VyrString& text, const VyrString& part, int start, int end) {
    return count(plain(text), plain(part), start, end);
}

int find(const VyrString& text, const VyrString& part, int start, int end) {
    return find(plain(text), plain(part), start, end);
}

int rfind(const VyrString& text, const VyrString& part, int start, int end) {
    return rfind(plain(text), plain(part), start, end);
}

// Unlike Python's method, pystring's does not throw when the part is missing; it returns -1 just
// as find() does.
int index(const VyrString& text, const VyrString& part, int start, int end) {
    return index(plain(text), plain(part), start, end);
}

int rindex(const VyrString& text, const VyrString& part, int start, int end) {
    return rindex(plain(text), plain(part), start, end);
}

// An empty text gives false, in this test and in the other character tests below.
bool isalnum(const VyrString& text) {
    return isalnum(plain(text));
}

bool isalpha(const VyrString& text) {
    return isalpha(plain(text));
}

bool isdigit(const VyrString& text) {
    return isdigit(plain(text));
}

bool islower(const VyrString& text) {
    return islower(plain(text));
}

bool isspace(const VyrString& text) {
    return isspace(plain(text));
}

bool istitle(const VyrString& text) {
    return istitle(plain(text));
}

bool isupper(const VyrString& text) {
    return isupper(plain(text));
}

VyrString capitalize(const VyrString& text) {
    return capitalize(plain(text));
}

VyrString lower(const VyrString& text) {
    return lower(plain(text));
}

VyrString swapcase(const VyrString& text) {
    return swapcase(plain(text));
}

VyrString title(const VyrString& text) {
    return title(plain(text));
}

VyrString upper(const VyrString& text) {
    return upper(plain(text));
}

// A text that already fills the width comes back unchanged; it is not cut.
VyrString center(const VyrString& text, int width) {
    return center(plain(text), width);
}

VyrString ljust(const VyrString& text, int width) {
    return ljust(plain(text), width);
}

VyrString rjust(const VyrString& text, int width) {
    return rjust(plain(text), width);
}

// A leading sign stays in front of the zeros, so "-5" at width 4 becomes "-005".
VyrString zfill(const VyrString& text, int width) {
    return zfill(plain(text), width);
}

VyrString expandtabs(const VyrString& text, int tabSize) {
    return expandtabs(plain(text), tabSize);
}

// The characters form a set, not a prefix: stripping "xy" from "xyabyx" leaves "ab". An empty set
// means whitespace.
VyrString strip(const VyrString& text, const VyrString& characters) {
    return strip(plain(text), plain(characters));
}

VyrString lstrip(const VyrString& text, const VyrString& characters) {
    return lstrip(plain(text), plain(characters));
}

VyrString rstrip(const VyrString& text, const VyrString& characters) {
    return rstrip(plain(text), plain(characters));
}

VyrString slice(const VyrString& text, int start, int end) {
    return slice(plain(text), start, end);
}

VyrString replace(const VyrString& text, const VyrString& oldText, const VyrString& newText, int count) {
    return replace(plain(text), plain(oldText), plain(newText), count);
}

VyrString translate(const VyrString& text, const VyrString& table, const VyrString& deleted) {
    return translate(plain(text), plain(table), plain(deleted));
}

VyrString join(const VyrString& separator, const vyr::Vector<VyrString>& parts) {
    // pystring wants a std::vector of std::string, so every part is copied for the call.
    return join(plain(separator), std::vector<std::string>(parts.begin(), parts.end()));
}

// The result has three parts. "a=b=c" at "=" gives "a", "=" and "b=c", whereas rpartition() gives
// "a=b", "=" and "c".
void partition(const VyrString& text, const VyrString& separator, vyr::Vector<VyrString>& result) {
    assign(result, partition(plain(text), plain(separator)));
}

void rpartition(const VyrString& text, const VyrString& separator, vyr::Vector<VyrString>& result) {
    assign(result, rpartition(plain(text), plain(separator)));
}

// An empty separator splits at runs of whitespace. With one split allowed, "a,b,c" gives "a" and
// "b,c" here, but "a,b" and "c" in rsplit().
void split(const VyrString& text, vyr::Vector<VyrString>& result, const VyrString& separator, int maxSplits) {
    assign(result, split(plain(text), plain(separator), maxSplits));
}

void rsplit(const VyrString& text, vyr::Vector<VyrString>& result, const VyrString& separator, int maxSplits) {
    assign(result, rsplit(plain(text), plain(separator), maxSplits));
}

void splitlines(const VyrString& text, vyr::Vector<VyrString>& result, bool keepEnds) {
    assign(result, splitlines(plain(text), keepEnds));
}

} // namespace pystring
