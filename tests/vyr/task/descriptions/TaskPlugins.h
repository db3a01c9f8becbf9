#pragma once

#include <vyr/object/Model.h>
#include <vyr/task/Task.h>
#include <vyr/value/Value.h>

#include "support/Descriptions.h"

namespace vyr::test {

/// Finds the plug-ins that the tests build, after the temporary folder.
class TaskPluginTest : public DescriptionTest {
protected:
    TaskPluginTest() { searchList().push_back(VYR_TEST_PLUGINS); }

    static double realAt(Component* component, const char* path) {
        return dynamic_cast<AbstractValue&>(*component->getResource(path)).get<double>();
    }

    static Task* taskAt(Component* component, const char* path) {
        return dynamic_cast<Task*>(component->getResource(path));
    }
};

} // namespace vyr::test
