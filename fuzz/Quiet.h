#pragma once

namespace vyr::fuzz {

/// Starts the library for a fuzzer, once. What the library prints would slow the runs down many times over, so the
/// standard streams go nowhere, unless VYR_FUZZ_VERBOSE is set, as it is worth being when an input is looked into.
/// libFuzzer and the sanitizers write to the descriptors, and are still heard.
///
/// The search lists of the environment are ignored, so that an input finds only files of the build and of the fuzzer.
void startQuietly();

} // namespace vyr::fuzz
