#pragma once

#include <functional>
#include <memory>

// A two-way reference to an expansion flag that someone else owns: a view reads it with get()
// and writes the toggled value with set(); the owner decides whether and where the value is
// kept. A constant binding ignores writes.
struct ExpansionBinding
{
    std::function<bool()> get;
    std::function<void(bool)> set;

    bool value() const { return get ? get() : false; }
    void write(bool value) const
    {
        if (set)
            set(value);
    }

    // Always `value`; writes change nothing.
    static ExpansionBinding constant(bool value)
    {
        return { [value] { return value; },
                 [](bool) {
                 } };
    }

    // A flag of its own, shared by the copies of this binding.
    static ExpansionBinding variable(bool initial)
    {
        auto state = std::make_shared<bool>(initial);
        return { [state] { return *state; },
                 [state](bool value) {
                     *state = value;
                 } };
    }
};
