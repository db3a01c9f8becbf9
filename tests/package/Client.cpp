#include <vyr/Init.h>
#include <vyr/ReadWriteMutex.h>
#include <vyr/object/Component.h>
#include <vyrIO/Environment.h>

#include <filesystem>
#include <iostream>

// Prints the installation's plug-in folder and the system root. Given a folder, it loads a plug-in from there.
int main(int argc, char** argv) {
    // The library must find its files even though it was loaded by a path that no longer leads to it.
    std::filesystem::current_path("/");
    vyrCore::init();

    // This compiles and links only if the package brings the library's dependencies along.
    vyr::ReadWriteMutex mutex;
    const OpenThreads::ScopedReadLock lock(mutex);

    for (const auto& folder : vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).getFilePathList())
        std::cout << folder << '\n';

    std::cout << vyr::root()->getPath() << '\n';
    if (argc > 1) {
        vyrIO::Environment::instance()->getFilePath(vyrIO::Environment::PLUGIN).pushbackPath(argv[1]);
        vyr::root()->addObject(vyr::Component::load("Test.Body"));
        std::cout << vyr::root()->getResource("body.mass")->getPath() << '\n';
    }
}
