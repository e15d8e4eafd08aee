// Helpers shared by the allocator tests: captured console output.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename F>
std::string CapturedOutput(F&& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

inline bool Mentions(const std::string& text, const char* fragment)
{
    return text.find(fragment) != std::string::npos;
}
