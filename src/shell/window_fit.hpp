#pragma once
// The window's first size against the screen's work area: no GTK here.

namespace vx::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct FirstSize {
  Size size;     // the window's inner size
  Size minimum;  // never above `size`, so the window manager keeps it
};

// The wanted inner size, made smaller where the work area cannot hold it
// with the decorations (title bar, borders) around it; an unknown work area
// (0) keeps it.
FirstSize fit_first_size(Size wanted, Size minimum, Size work_area, Size decorations);

}  // namespace vx::shell
