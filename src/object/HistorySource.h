#pragma once

namespace pallvenor
{
class VEXOHistory;

/** A component that owns or knows the undo history of what it edits. */
class HistorySource
{
public:
    virtual VEXOHistory* getHistory() = 0;

    virtual ~HistorySource() = default;
};
} // namespace pallvenor
