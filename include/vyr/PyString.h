#pragma once

#include <vyr/Vector.h>
#include <vyr/VyrString.h>

#include <climits>

/// The pystring functions for VyrString. Each behaves like the method of the same name on a Python string, and those
/// with a `result` replace what it held.
namespace pystring {

using vyr::VyrString;

VYR_EXPORT bool startswith(const VyrString& text, const VyrString& prefix, int start = 0, int end = INT_MAX);
VYR_EXPORT bool endswith(const VyrString& text, const VyrString& suffix, int start = 0, int end = INT_MAX);
VYR_EXPORT int count(const VyrString& text, const VyrString& part, int start = 0, int end = INT_MAX);

// All four give -1 when the part is not found.
VYR_EXPORT int find(const VyrString& text, const VyrString& part, int start = 0, int end = INT_MAX);
VYR_EXPORT int rfind(const VyrString& text, const VyrString& part, int start = 0, int end = INT_MAX);
VYR_EXPORT int index(const VyrString& text, const VyrString& part, int start = 0, int end = INT_MAX);
VYR_EXPORT int rindex(const VyrString& text, const VyrString& part, int start = 0, int end = INT_MAX);

VYR_EXPORT bool isalnum(const VyrString& text);
VYR_EXPORT bool isalpha(const VyrString& text);
VYR_EXPORT bool isdigit(const VyrString& text);
VYR_EXPORT bool islower(const VyrString& text);
VYR_EXPORT bool isspace(const VyrString& text);
VYR_EXPORT bool istitle(const VyrString& text);
VYR_EXPORT bool isupper(const VyrString& text);

VYR_EXPORT VyrString capitalize(const VyrString& text);
VYR_EXPORT VyrString lower(const VyrString& text);
VYR_EXPORT VyrString swapcase(const VyrString& text);
VYR_EXPORT VyrString title(const VyrString& text);
VYR_EXPORT VyrString upper(const VyrString& text);

VYR_EXPORT VyrString center(const VyrString& text, int width);
VYR_EXPORT VyrString ljust(const VyrString& text, int width);
VYR_EXPORT VyrString rjust(const VyrString& text, int width);
VYR_EXPORT VyrString zfill(const VyrString& text, int width);
VYR_EXPORT VyrString expandtabs(const VyrString& text, int tabSize = 8);

VYR_EXPORT VyrString strip(const VyrString& text, const VyrString& characters = "");
VYR_EXPORT VyrString lstrip(const VyrString& text, const VyrString& characters = "");
VYR_EXPORT VyrString rstrip(const VyrString& text, const VyrString& characters = "");
VYR_EXPORT VyrString slice(const VyrString& text, int start = 0, int end = INT_MAX);
VYR_EXPORT VyrString replace(const VyrString& text, const VyrString& oldText, const VyrString& newText, int count = -1);
VYR_EXPORT VyrString translate(const VyrString& text, const VyrString& table, const VyrString& deleted = "");

VYR_EXPORT VyrString join(const VyrString& separator, const vyr::Vector<VyrString>& parts);
VYR_EXPORT void partition(const VyrString& text, const VyrString& separator, vyr::Vector<VyrString>& result);
VYR_EXPORT void rpartition(const VyrString& text, const VyrString& separator, vyr::Vector<VyrString>& result);
VYR_EXPORT void split(const VyrString& text, vyr::Vector<VyrString>& result, const VyrString& separator = "",
                      int maxSplits = -1);
VYR_EXPORT void rsplit(const VyrString& text, vyr::Vector<VyrString>& result, const VyrString& separator = "",
                       int maxSplits = -1);
VYR_EXPORT void splitlines(const VyrString& text, vyr::Vector<VyrString>& result, bool keepEnds = false);

} // namespace pystring
