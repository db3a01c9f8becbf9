#include <vyr/Logger.h>
#include <vyr/task/Task.h>
#include <vyrIO/FileSystem.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>

namespace vyr {

namespace {

/// Writes a text as a string of the DOT language.
std::string dotString(const VyrString& text) {
    return '"' + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + '"';
}

/// In quotes only if it needs them.
std::string identifier(const VyrString& text) {
    constexpr std::array KEYWORDS = {"node", "edge", "graph", "digraph", "subgraph", "strict"};
    const VyrString lower = text.lower();
    const bool isWord = !lower.empty() &&
                        lower.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789") == VyrString::npos &&
                        lower.find_first_of("0123456789") != 0;
    return isWord && std::find(KEYWORDS.begin(), KEYWORDS.end(), lower) == KEYWORDS.end() ? std::string(text)
                                                                                          : dotString(text);
}

std::string node(const void* address) {
    return VyrString::format("node_%p", address);
}

std::string edge(const void* from, const void* to) {
    return node(from) + " -> " + node(to) + ";\n";
}

/// Puts what `writeBody` writes into a graph of the task's name. False, with a Warning, when that fails.
template <typename WriteBody>
bool writeGraphFile(const VyrString& fileName, const Task& task, WriteBody writeBody) {
    std::ofstream file(vyrIO::FileSystem::convertToNativeFilePath(fileName));
    file << "digraph " << identifier(task.getName()) << " {\n";
    writeBody(file);
    file << "}\n";
    file.close();
    if (!file)
        VYR_WARNING() << "Unable to write the graph file " << fileName;
    return static_cast<bool>(file);
}

class TaskGraphWriter {
public:
    explicit TaskGraphWriter(std::ostream& stream) : m_stream(stream) {}

    void write(const Task& root) {
        m_stream << "node [fontname=Helvetica, fontsize=11];\n";
        if (isCluster(root))
            writeSubtasks(root);
        m_stream << m_edgesBetweenGroups;
    }

private:
    /// A solver has too many parts to be worth showing.
    static bool isSolver(const Task& task) { return task.getName() == "Solver"; }
    static bool isCluster(const Task& task) { return !task.getSubtasks().empty() && !isSolver(task); }

    void writeSubtasks(const Task& group) {
        for (auto subtask = group.getSubtasks().rbegin(); subtask != group.getSubtasks().rend(); ++subtask)
            isCluster(**subtask) ? writeCluster(**subtask) : writeNode(**subtask);
    }

    void writeCluster(const Task& group) {
        for (const Task* child : group.getChildren())
            m_stream << "    " << edge(group.getSubtasks().back(), child);
        m_stream << VyrString::format("  subgraph cluster_%p {\n", static_cast<const void*>(&group))
                 << "    label = " << dotString(group.getName()) << ";\n    fontname = Helvetica;\n    color = blue;\n";
        writeSubtasks(group);
        m_stream << "  }\n";
    }

    void writeNode(const Task& task) {
        m_stream << "  " << node(&task)
                 << " [style = " << dotString(task.hasParallelDispatch() ? "bold" : "bold, filled")
                 << ", label = " << dotString(task.fullName()) << "];\n";
        if (isSolver(task))
            m_stream << "  " << node(&task) << "[fillcolor=olivedrab2, fontsize=20, shape=box];\n";

        for (const Task* child : task.getChildren()) {
            if (isCluster(*child))
                m_stream << "  " << edge(&task, child->getSubtasks().front());
            else if (child->getGroup() == task.getGroup())
                m_stream << "  " << edge(&task, child);
            else
                m_edgesBetweenGroups += "  " + edge(&task, child);
        }
    }

    std::ostream& m_stream;
    std::string m_edgesBetweenGroups; ///< Inside a cluster, they would pull their other end into it.
};

/// Everything that can be reached from the first, once each. `forEachNext(item, visit)` gives the links.
template <typename T, typename ForEachNext>
std::vector<T*> reachableFrom(T* first, ForEachNext forEachNext) {
    std::vector<T*> result;
    HashSet<T*> seen;
    seen.insert(first);
    for (std::vector<T*> stack = {first}; !stack.empty();) {
        result.push_back(stack.back());
        stack.pop_back();
        forEachNext(result.back(), [&](T* next) {
            if (!seen.contains(next))
                stack.push_back(*seen.insert(next));
        });
    }
    return result;
}

const char* kindOf(const Parameter& parameter) {
    constexpr std::array KINDS = {"Scalar", "Array", "Pointer", "Unresolved"};
    return KINDS[std::min<std::size_t>(parameter.getMetaType(), KINDS.size() - 1)];
}

} // namespace

void Task::save(TiXmlElement* /*parent*/) const {
    std::cout << "Task::save() TODO Implementation" << std::endl;
}

void Task::print() const {
    print(std::cout);
}

void Task::print(std::ostream& stream) const {
    stream << "--== Task: " << getPath() << " ==--\n[Parameters (" << std::to_string(m_parameters.size()) << ")]\n";
    for (const Parameter* parameter : m_parameters) {
        stream << "  " << parameter->getName() << ", " << kindOf(*parameter) << '<'
               << (parameter->getFormat() ? parameter->getFormat()->fullName() : "") << ">\n";
    }
    stream << "[Subtasks (" << std::to_string(m_subtasks.size()) << ")]\n";
    for (const Task* subtask : m_subtasks)
        stream << "  " << subtask->getName() << '\n';
    stream << "--== END ==--" << std::endl;
}

void Task::printBindings() {
    printBindings(std::cout);
}

void Task::printBindings(std::ostream& /*stream*/) {
    VYR_ABORT("TODO");
}

void Task::writeTaskGraph(const VyrString& fileName) {
    if (writeGraphFile(fileName, *this, [this](std::ostream& file) { TaskGraphWriter(file).write(*this); }))
        std::cout << "Wrote task graph to file " << fileName << std::endl;
}

void Task::writeJobGraph(const VyrString& fileName, const HashTable<Job*, VyrString>& names) {
    const auto forEachChild = [this](const Job* job, auto visit) {
        if (job != &m_postJob)
            std::for_each(job->getChildDependencies().begin(), job->getChildDependencies().end(), visit);
    };
    const auto labelOf = [&](Job* job) -> VyrString {
        if (job == &m_preJob || job == &m_dispatchJob || job == &m_postJob)
            return job->getName();
        const auto entry = names.find(job);
        return entry != names.end() ? entry->value : "";
    };

    const std::vector<Job*> jobs = reachableFrom(&m_preJob, forEachChild);
    const bool isWritten = writeGraphFile(fileName, *this, [&](std::ostream& file) {
        for (Job* job : jobs)
            file << "  " << node(job) << " [style = bold, label = " << dotString(labelOf(job)) << "];\n";
        file << '\n';
        HashSet<std::pair<const Job*, const Job*>> links;
        for (const Job* job : jobs) {
            forEachChild(job, [&](const Job* child) {
                if (!links.contains({job, child}))
                    file << "  " << edge(job, child);
                links.insert({job, child});
            });
        }
    });
    if (isWritten)
        std::cout << "Wrote task job graph to file " << fileName << std::endl;
}

void Task::writeDotFile(const VyrString& folder) {
    const auto forEachNext = [](const Task* task, auto visit) {
        std::for_each(task->m_children.begin(), task->m_children.end(), visit);
        std::for_each(task->m_subtasks.begin(), task->m_subtasks.end(), visit);
    };
    for (Task* task : reachableFrom(this, forEachNext)) {
        HashSet<Task*> written;
        writeGraphFile(folder + '/' + task->getDotFileName(), *task,
                       [&](std::ofstream& file) { task->writeDot(file, written); });
    }
}

// A name comes from a description, and must not lead out of the folder.
VyrString Task::getDotFileName() const {
    return VyrString::format("%s_%p.dot", getName().str().replace("/", "_").replace("\\", "_").c_str(),
                             static_cast<const void*>(this));
}

void Task::writeDotGraph(std::ofstream& file) {
    file << "digraph " << identifier(getName()) << " {\n\t" << node(this)
         << " [style = bold, label = " << dotString(getName()) << "];\n}" << std::endl;
    for (Task* child : m_children)
        child->writeDotGraph(file);
}

void Task::writeDot(std::ofstream& file, HashSet<Task*>& written) {
    if (written.contains(this))
        return;
    written.insert(this);
    file << '\t' << node(this) << " [style = bold, label = " << dotString(getName())
         << ", URL = " << dotString(getDotFileName() + ".svg") << "];\n";
    for (Task* child : m_children) {
        child->writeDot(file, written);
        file << '\t' << edge(this, child);
    }
}

} // namespace vyr
