#pragma once

namespace kestrel {

/// What an editor or a command touches after it changed the data: the main list, which
/// shows a kind with the rows of its table, and the plot of the coordinates. The main
/// window provides it; dialogs receive it through their constructor.
class IDataViews {
public:
    virtual ~IDataViews() = default;
    /// Shows a kind in the main list, its rows read from its table.
    virtual void showKind(int kind) = 0;
    /// The coordinate table changed: the plot reads it again.
    virtual void coordinatesChanged() = 0;
};

} // namespace kestrel
