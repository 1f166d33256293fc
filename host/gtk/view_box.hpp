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
// Called with the new size whenever the box's size changes, before its
// children are placed; the layout runs there.
void view_box_on_resize(BrindleViewBox* box, std::function<void()> on_resize);
// The box's size once it has one.
bool view_box_size(BrindleViewBox* box, int& width, int& height);

}  // namespace brindle::host::gtk
