/*
 * Checks in which order singletons and static data are shut down and deleted, and that nothing is
 * deleted twice. Teardown belongs to the end of a process, so each test runs its steps through
 * inFreshProcess. Probe and Table write to the error stream as they come and go, and the matcher
 * gives the text expected there. Orders from 10000 up go down in an early phase and lower ones in
 * a late phase, the highest first within each.
 */
#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/Path.h>
#include <vyr/SingletonManager.h>
#include <vyr/StaticData.h>
#include <vyr/SystemInformation.h>
#include <vyr/ref_ptr.h>
#include <vyrIO/Environment.h>

#include "support/ChildProcess.h"

#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace vyr {
namespace {

using test::inFreshProcess;
using testing::Eq;

/// Writes "name " when it is shut down and "~name " when it is deleted.
class Probe : public Singleton {
public:
    // A bare new is enough, because the base class registers the object with the manager, which
    // deletes it at teardown.
    Probe(
        int order, std::string name, std::function<void()> onShutdown = [] {})
        : Singleton(order), m_name(std::move(name)), m_onShutdown(std::move(onShutdown)) {}
    ~Probe() override { std::cerr << '~' << m_name << ' '; }

    void shutdown() override {
        // The name is written before the action runs, so whatever the action prints stands between
        // "name " and "~name ".
        std::cerr << m_name << ' ';
        m_onShutdown();
    }

    std::string getClassName() const override { return m_name; }

private:
    std::string m_name;
    std::function<void()> m_onShutdown;
};

/// Made before main, as a client's global would be.
struct Global {
    ~Global() {
        // Empty in a process where no test has set it, and calling an empty std::function would
        // throw.
        if (onExit)
            onExit();
    }
    std::function<void()> onExit;
} s_global;

TEST(Singleton, GoDownAtExitHighestOrderFirstAndAfterTheStaticObjects) {
    inFreshProcess(
        [] {
            new Probe(10002, "b");
            // Order 9990 is above the 9980 at which the name cache goes, so a name can still be
            // printed here.
            new Probe(9990, "d", [name = Name("name")] { std::cerr << name << ' '; });
            new Probe(10001, "c");
            new Probe(Singleton::DEFAULT_ORDER, "a");
            s_global.onExit = [] { std::cerr << Path("global.path") << ' '; };
        },
        Eq("global.path a ~a b ~b c ~c d name ~d "));
}

TEST(Singleton, OneBornDuringTeardownWaitsForTheLatePhase) {
    inFreshProcess(
        [] {
            // The child has the highest order but is born while the early phase is under way, so
            // it goes after "early" and before "late".
            new Probe(20000, "parent", [] { new Probe(30000, "child"); });
            new Probe(10000, "early");
            // The router, at order 10001, is gone by this time, and logging still has to reach the
            // error stream.
            new Probe(9999, "late", [] { VYR_WARNING() << "still logging"; });
            VYR_DEBUG() << "The router exists by now, and goes before the late phase.";
        },
        Eq("parent ~parent early ~early child ~child late still logging\n~late "));
}

TEST(Singleton, ATeardownThatKeepsBreedingEnds) {
    inFreshProcess([] {
        static Immortal<std::vector<Probe*>> s_born; // Those that are given up on stay reachable.
        // Each probe makes its successor when it is shut down. The lambda needs no capture because
        // both variables it uses are static.
        static void (*breed)() = [] { s_born->push_back(new Probe(9999, "", breed)); };
        breed();
        SingletonManager::instance()->shutdown();
        // A second shutdown must not start the rounds over. The first probe and one for each of
        // 200 rounds make 201 at most, while a repeat would nearly double that.
        SingletonManager::instance()->shutdown();

        // There are 200 rounds, of which the library's own late singletons take a few.
        EXPECT_THAT(s_born->size(), testing::AllOf(testing::Ge(190u), testing::Le(201u)));
    });
}

TEST(Singleton, OnlyThoseOfTheEarlyPhaseCanBeUnregistered) {
    inFreshProcess(
        [] {
            SingletonManager& manager = *SingletonManager::instance();
            // A late singleton is refused and left alone, so "late ~late " comes at exit. The
            // accepted one is deleted at once and without a shutdown, hence "~early " alone.
            EXPECT_FALSE(manager.unregisterSingleton(new Probe(9990, "late")));
            EXPECT_TRUE(manager.unregisterSingleton(new Probe(10000, "early")));
            EXPECT_TRUE(manager.unregisterSingleton(Notify::instance()));
            Notify::instance()->warning("a new router ");
        },
        Eq("~early a new router late ~late "));
}

TEST(Singleton, NeitherCopiesNorFailedConstructionsAreDeletedTwice) {
    struct Failing : Probe {
        // The base is complete and registered when this throws. Its destructor writes "~failing "
        // and has to take it off the manager's list, or it would be deleted again at exit.
        Failing() : Probe(20000, "failing") { throw std::runtime_error("no"); }
    };
    inFreshProcess(
        [] {
            EXPECT_THROW(new Failing, std::runtime_error);
            // The copy lives on the stack and is not registered. It writes the first "~one " as
            // the lambda ends, and the original writes "one ~one " at exit.
            const Probe copy = *new Probe(10000, "one");
            // Deleting a copy of the manager must not shut down the singletons of the real one.
            const ref_ptr managerCopy = new SingletonManager(*SingletonManager::instance());
        },
        Eq("~failing ~one one ~one "));
}

TEST(Singleton, TheLibrarysOwnHaveTheirNamesAndOrders) {
    inFreshProcess(
        [] {
            // These calls make sure that the singletons exist before the list is printed.
            SystemInformation::instance();
            Logger::instance();
            StaticDataAllocator::instance();
            vyrIO::Environment::instance();
            SingletonManager::instance()->print();
        },
        testing::AllOf(testing::HasSubstr("10000 : 'vyrIO::Environment'\n"
                                          "10001 : 'vyr::StaticDataAllocator'\n"
                                          "10001 : 'vyr::Notify'\n"
                                          "10002 : 'vyr::Logger'\n"
                                          "10003 : '`anonymous-namespace'::ModelCleanup'\n"
                                          "10005 : 'JobPoolSingleton'\n"
                                          "10010 : 'vyr::UnresolvedTaskCleanUp'\n"),
                       testing::HasSubstr("1073741824 : 'vyr::SystemInformation'\n"
                                          "9980 : 'Name::NameCacheCleanUp'\n"
                                          "9985 : 'vyr::CpuDeviceSingleton'\n"
                                          "9990 : 'vyrData::TypeCleanUp'\n")));
}

// The alignment of 64 is more than ordinary allocation promises, so the storage has to provide for
// it.
struct alignas(64) Table {
    Table() { std::cerr << "Table "; }
    ~Table() { std::cerr << "~Table "; }
    int value = 0;
};

TEST(StaticData, IsMadeOnFirstUseAndGoesInTheOrderOfTheSingletons) {
    inFreshProcess(
        [] {
            static constinit Immortal<StaticData<char>> s_byte;
            static constinit Immortal<StaticData<Table>> s_table;
            s_byte->get() = 1;
            s_table->get().value = 1;
            // The single byte made before must not push the table off a multiple of 64.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&s_table->get()) % alignof(Table), 0u);

            s_table->release();
            // After a release the next get() builds a new object, so the 1 stored above is gone
            // and "Table " is written a second time.
            EXPECT_EQ(s_table->get().value, 0);
            // The table goes between orders 10002 and 10000, in line with the 10001 of
            // StaticDataAllocator.
            new Probe(10002, "above");
            new Probe(10000, "below");
        },
        Eq("Table ~Table Table above ~above ~Table below ~below "));
}

TEST(StaticData, AnOwnerThatGoesFirstLeavesNothingBehind) {
    struct Failing {
        Failing() { throw std::runtime_error("no"); }
    };
    inFreshProcess(
        [] {
            // The owner is a temporary and takes its table with it at the end of the statement.
            // The text holds one "~Table ", so nothing is left to delete at exit.
            std::make_unique<StaticData<Table>>()->get();
            EXPECT_THROW(std::make_unique<StaticData<Failing>>()->get(), std::runtime_error);
        },
        Eq("Table ~Table "));
}

} // namespace
} // namespace vyr
