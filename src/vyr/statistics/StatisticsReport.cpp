/*
 * Writes the provider tree as indented text. Statistics::print() holds the mutex throughout, first
 * recomputes the empty flags of all nodes and then prints from the root downwards; the printing
 * merely reads the flags, so the order matters. Values become text through the transformer from
 * their own format to the ascii format of the same type, and an item without such a transformer
 * gets a message in place of its value.
 */
#include <vyr/Logger.h>
#include <vyr/statistics/TaskTimingReportHandle.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vyr {

using AbstractData = Statistics::AbstractData;

namespace {

constexpr unsigned INDENT_STEP = 2;

// Empty when the format is null or has no transformer to ascii, which leaves the wording of the
// failure to the callers.
std::optional<VyrString> toText(const void* element, const vyrData::AbstractFormat* format) {
    const auto convert = format ? vyrData::getTransformer(format->getType()->getFormat("ascii"), format) : nullptr;
    if (!convert)
        return std::nullopt;
    VyrString text;
    convert(&text, element, 1);
    return text;
}

VyrString cannotPrint(const vyrData::AbstractFormat* format) {
    return "Can not print value of type '" + (format ? format->getType()->getName().str() : "unknown") + "'";
}

void printLine(std::ostream& stream, unsigned indent, const char* text) {
    stream << std::string(indent, ' ') << text << '\n';
}

void printItem(std::ostream& stream, unsigned indent, const char* label, const AbstractData& item) {
    // Stays empty when the sum cannot be converted, and the line then ends with empty brackets.
    VyrString sum;
    item.accumulatedToString(sum);
    stream << std::string(indent + INDENT_STEP, ' ') << (label ? label : "<NULL>") << ": " << item.toString() << " ("
           << sum << ")\n";
}

void printSection(std::ostream& stream, unsigned indent, const char* title, const std::vector<AbstractData*>& items) {
    // A section without items leaves out its title as well.
    if (!items.empty())
        printLine(stream, indent, title);
    for (const AbstractData* item : items)
        printItem(stream, indent, item->getName(), *item);
}

void printTaskTimings(std::ostream& stream, unsigned indent, const TaskTimingReportHandle& task) {
    for (const auto& [label, item] : {std::pair("Wall time", task.getWallTime()),
                                      {"Overhead", task.getOverhead()},
                                      {"Compute cost", task.getComputeCost()}}) {
        // An item is skipped when both its last value and its sum are zero.
        if (item->value != 0 || item->accumulated != 0)
            printItem(stream, indent, label, *item);
    }
}

/// What has no time that could be ordered counts as 0.
double lastTimeOf(const AbstractData* item) {
    // A NaN compares false with everything, which would break the strict weak ordering that
    // std::stable_sort requires.
    const auto* timing = dynamic_cast<const Statistics::Data<double>*>(item);
    return timing && !std::isnan(timing->value) ? timing->value : 0;
}

} // namespace

VyrString AbstractData::toString() const {
    const auto text = toText(getValuePointer(), m_format);
    return text ? *text : VyrString(cannotPrint(m_format) + ", no ascii format available");
}

// Without a transformer the text is left as the caller passed it.
void AbstractData::accumulatedToString(VyrString& text) const {
    if (const auto sum = toText(getAccumulatedPointer(), m_format))
        text = *sum;
    else
        VYR_WARNING() << cannotPrint(m_format) << " to String, no ascii format available";
}

// A node counts as empty when it has no data besides task timers and the same holds for its whole
// branch.
bool Statistics::ProviderHandle::updateEmptyFlags() {
    m_isEmpty =
        std::all_of(m_data.begin(), m_data.end(), [this](const auto& entry) { return isTaskTimer(entry.value); });
    // The call stands before the && so that it runs for each child. The other way round, the first
    // child that is not empty would leave the flags of its later siblings out of date.
    for (ProviderHandle* child : m_children)
        m_isEmpty = child->updateEmptyFlags() && m_isEmpty;
    return m_isEmpty;
}

void Statistics::ProviderHandle::print(std::ostream& stream, bool includeTaskOnlyNodes, unsigned indent) const {
    // This drops the whole branch, which is right because the flag covers the children too.
    if (m_isEmpty && !includeTaskOnlyNodes)
        return;

    std::vector<AbstractData*> timings;
    std::vector<AbstractData*> others;
    for (const auto& [name, item] : m_data) {
        if (!includeTaskOnlyNodes || !isTaskTimer(item))
            (item->getIsTiming() ? timings : others).push_back(item);
    }
    // Largest last value first; equal ones keep the order of the table.
    std::stable_sort(timings.begin(), timings.end(),
                     [](const AbstractData* a, const AbstractData* b) { return lastTimeOf(a) > lastTimeOf(b); });

    printLine(stream, indent, getName());
    printSection(stream, indent, "- Timings:", timings);
    if (const auto* task = dynamic_cast<const TaskTimingReportHandle*>(this))
        printTaskTimings(stream, indent, *task);
    printSection(stream, indent, "- Data:", others);

    if (!m_children.empty())
        printLine(stream, indent, "- Children:");
    for (const ProviderHandle* child : m_children)
        child->print(stream, includeTaskOnlyNodes, indent + INDENT_STEP);
}

void Statistics::print(std::ostream& stream, bool includeTaskOnlyNodes) {
    const std::lock_guard guard(m_mutex);
    m_root->updateEmptyFlags();
    m_root->print(stream, includeTaskOnlyNodes, 0);
    stream.flush();
}

} // namespace vyr
