#pragma once
// A container that places each child at a position and size in logical
// pixels. Unlike GtkFixed it asks for no minimum size, so the window stays
// free to shrink; it lays its children out again on every allocation.

#include <gtk/gtk.h>

#include <functional>

G_BEGIN_DECLS
#define BRINDLE_TYPE_VIEW_BOX (brindle_view_box_get_type())
G_DECLARE_FINAL_TYPE(BrindleViewBox, brindle_view_box, BRINDLE, VIEW_BOX, GtkWidget)
G_END_DECLS

namespace brindle::host::gtk {

GtkWidget* view_box_new();
void view_box_add(BrindleViewBox* box, GtkWidget* child);
void view_box_place(BrindleViewBox* box, GtkWidget* child, double x, double y, double width,
                    double height);
// A child that is not drawn stays laid out and at work (a web view goes on
// drawing its page for itself) but shows nothing and takes neither pointer
// nor keyboard.
void view_box_set_drawn(BrindleViewBox* box, GtkWidget* child, bool drawn);
// Visible and drawn.
bool view_box_drawn(BrindleViewBox* box, GtkWidget* child);
// Called with the new size whenever the box's size changes, before its
// children are placed; the layout runs there.
void view_box_on_resize(BrindleViewBox* box, std::function<void()> on_resize);
// How the keyboard focus came into a view: by Tab or Shift+Tab leaving the
// previous one (the key then goes on into the new view); or with nothing to
// follow, so that the page's first or last element must take it (F6, or Tab
// going round the one view shown).
enum class FocusEntry { tab, shift_tab, first, last };
// Called when the box has moved the keyboard focus into a child.
void view_box_on_focus_enter(BrindleViewBox* box,
                             std::function<void(GtkWidget*, FocusEntry)> on_focus_enter);
// Moves the keyboard focus into the next (or previous) visible view.
bool view_box_switch_focus(BrindleViewBox* box, bool forward);
// The box's size once it has one.
bool view_box_size(BrindleViewBox* box, int& width, int& height);

}  // namespace brindle::host::gtk
