#pragma once
// The window tests are classes of one program: each file registers its QtTest class here, and the
// program runs the class its first argument names, each in a process of its own (see
// WindowTestMain.cpp).

#include <QObject>

#include <memory>

namespace windowtests {

using Factory = std::unique_ptr<QObject> (*)();

// Adds a test class under its name; returns true so that it can initialise a static.
bool Register(const char* name, Factory make);

}  // namespace windowtests

// Stands where QTEST_MAIN stood in a program of its own.
#define VARNOK_WINDOW_TEST(TestObject)                                \
    static const bool TestObject##Registered = windowtests::Register( \
        #TestObject, []() -> std::unique_ptr<QObject> { return std::make_unique<TestObject>(); });
