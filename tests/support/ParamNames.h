#pragma once
// Names of parameterised cases that read as the case: a test name may hold
// only letters, digits and "_", so a text is folded into one.
#include <gtest/gtest.h>
#include <cctype>
#include <string>

// "-2.5" becomes "Minus2p5", "725 -> 5" "725_to_5", every other run of signs
// and blanks one "_"; when nothing is left, the case's index.
inline std::string ParamName(const std::string &text, size_t index = 0)
{
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    std::string words;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '>')
            words += " to ", ++i;
        else if (c == '-' && digit(i + 1))
            words += "Minus";
        else if (c == '.' && i > 0 && digit(i - 1) && digit(i + 1))
            words += 'p';
        else
            words += alnum(c) ? c : ' ';
    }
    std::string out;
    for (size_t i = 0; i < words.size(); ++i)
        if (alnum(words[i])) {
            if (i > 0 && !alnum(words[i - 1]) && !out.empty())
                out += '_';
            out += words[i];
        }
    return out.empty() ? std::to_string(index) : out;
}

// The name generator that folds the case's PrintTo text.
struct TPrintedName
{
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return ParamName(::testing::PrintToString(info.param), info.index);
    }
};
