// Shows the wait cursor over the whole application while it lives. Guards nest: each
// restores exactly the cursor it replaced, on every way out of its scope.
#pragma once

namespace tessary {

class THourglassCursor
{
public:
    THourglassCursor();
    ~THourglassCursor();
    THourglassCursor(const THourglassCursor &) = delete;
    THourglassCursor &operator=(const THourglassCursor &) = delete;

private:
    bool fSet = false;
};

} // namespace tessary
