#include "platform/ui/Application.h"

#include <gtest/gtest.h>

// GoogleTest inside the application object, on whatever platform QT_QPA_PLATFORM names (the
// test runner sets offscreen).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
