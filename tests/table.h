// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// A small runner for the tests that need no toolkit, so that one source builds on Linux and,
// where there is no Qt, for Windows: each test function runs once per row of its table, and a
// failure names the row and shows both sides. It reports as Qt Test does, with the same closing
// line ("Totals: 14 passed, 0 failed"), which ctest goes by.
namespace table {

class Runner
{
public:
    explicit Runner(std::string_view testCase)
        : testCase_(testCase)
    {
    }

    // Runs the body for every row; a row's tag is its member "tag".
    template <typename Row, std::size_t count, typename Body>
    void run(std::string_view function, const Row (&rows)[count], Body body)
    {
        for (const Row &row : rows)
            runOne(std::string(function) + '(' + row.tag + ')', [&] { body(row); });
    }

    template <typename Body>
    void run(std::string_view function, Body body)
    {
        runOne(std::string(function), body);
    }

    template <typename Actual, typename Expected>
    void compare(const Actual &actual, const Expected &expected, const char *actualText, const char *expectedText,
                 const char *file, int line)
    {
        if (actual == expected)
            return;
        fail("Compared values are not the same\n   Actual   (" + std::string(actualText) + "): " + Shown(actual)
                 + "\n   Expected (" + expectedText + "): " + Shown(expected),
             file, line);
    }

    void verify(bool holds, const char *text, const char *file, int line)
    {
        if (!holds)
            fail(std::string(1, '\'').append(text).append("' returned FALSE."), file, line);
    }

    // Prints the closing line; the process's status is the number of failed rows.
    int finish() const
    {
        std::printf("Totals: %d passed, %d failed\n", passed_, failed_);
        return failed_;
    }

private:
    struct Failed {
    };

    template <typename Value>
    static std::string Shown(const Value &value)
    {
        std::ostringstream text;
        if constexpr (std::is_integral_v<Value> && std::is_unsigned_v<Value> && sizeof(Value) >= 4)
            text << value << " (0x" << std::hex << std::uppercase << value << ')';
        else if constexpr (std::is_integral_v<Value>)
            text << +value;
        else
            text << '"' << value << '"';
        return text.str();
    }

    template <typename Body>
    void runOne(const std::string &name, Body body)
    {
        name_ = testCase_ + "::" + name;
        try {
            body();
            std::printf("PASS   : %s\n", name_.c_str());
            ++passed_;
        } catch (const Failed &) {
            ++failed_;
        }
    }

    [[noreturn]] void fail(const std::string &message, const char *file, int line)
    {
        std::printf("FAIL!  : %s %s\n   Loc: [%s(%d)]\n", name_.c_str(), message.c_str(), file, line);
        throw Failed();
    }

    std::string testCase_;
    std::string name_;
    int passed_ = 0;
    int failed_ = 0;
};

} // namespace table

// As Qt Test's macros: the row stops at the first failure.
#define TABLE_COMPARE(runner, actual, expected)                                                                        \
    (runner).compare((actual), (expected), #actual, #expected, __FILE__, __LINE__)
#define TABLE_VERIFY(runner, condition) (runner).verify((condition), #condition, __FILE__, __LINE__)
