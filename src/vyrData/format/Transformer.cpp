/*
 * Keeps one table for the process that maps a pair of target and source formats to the function
 * converting arrays between them. Registration fills it, and transform looks up a pair and runs
 * its function over the elements. The function for copying within one format is kept in the format
 * itself.
 */
#include <vyrData/format/Transformer.h>

#include <vyr/Immortal.h>
#include <vyrData/format/AbstractFormat.h>

namespace vyrData {

namespace {

/// The target, then the source.
using FormatPair = std::pair<const AbstractFormat*, const AbstractFormat*>;

// Created on the first call, so that formats can register while the library loads.
vyr::HashTable<FormatPair, TransformerFunction>& transformerTable() {
    static vyr::Immortal<vyr::HashTable<FormatPair, TransformerFunction>> s_table;
    return *s_table;
}

} // namespace

void registerTransformer(TransformerFunction function, const AbstractFormat* target, const AbstractFormat* source) {
    if (target == source) {
        // Replaces an earlier copy function without complaint, unlike the pairs below.
        target->m_copyFunction = function;
        return;
    }
    const FormatPair pair(target, source);
    VYR_ASSERT(!transformerTable().contains(pair),
               "Transformers can only be registered once! ('%s', '%s') ==> ('%s', '%s')",
               target->getType()->getName().c_str(), target->getName().c_str(), source->getType()->getName().c_str(),
               source->getName().c_str());
    transformerTable().insert(pair, function);
}

TransformerFunction getTransformer(const AbstractFormat* target, const AbstractFormat* source) {
    // Two null formats are equal as well, so the target is tested before it is dereferenced.
    if (target && target == source)
        return target->m_copyFunction;
    const auto entry = transformerTable().find({target, source});
    return entry != transformerTable().end() ? entry->value : nullptr;
}

void transform(void* target, const AbstractFormat* targetFormat, const void* source, const AbstractFormat* sourceFormat,
               std::size_t count) {
    // Without a transformer for the pair the target stays untouched and nothing is reported.
    if (const TransformerFunction function = getTransformer(targetFormat, sourceFormat))
        function(target, source, count);
}

} // namespace vyrData
