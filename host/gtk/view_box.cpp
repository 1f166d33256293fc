/*
 * Lays out child widgets at rectangles the caller sets, draws them and moves the keyboard focus
 * between them. Layout, drawing and focus moves all read one BoxState. An allocation with a new
 * size calls on_resize, so that the caller can place the children again, then gives each visible
 * child its rounded rectangle. Tab and view_box_switch_focus meet in move_focus, which tells
 * on_focus_enter how the target was entered.
 */
#include "host/gtk/view_box.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "host/focus_order.hpp"

using brindle::host::gtk::FocusEntry;

namespace {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct BoxState {
  std::map<GtkWidget*, Rect> rects;
  std::set<GtkWidget*> undrawn;  // laid out and at work, but not shown
  std::function<void()> on_resize;
  std::function<void(GtkWidget*, FocusEntry)> on_focus_enter;
  // -1 until the first allocation, so that one counts as a change and view_box_size can tell that
  // no size is known yet.
  int width = -1, height = -1;
  bool allocating = false;
};

}  // namespace

struct _BrindleViewBox {
  GtkWidget parent_instance;
  // A pointer, because GObject hands out zeroed memory and runs no C++ constructors; init makes
  // the state and finalize deletes it.
  BoxState* state;
};

G_DEFINE_FINAL_TYPE(BrindleViewBox, brindle_view_box, GTK_TYPE_WIDGET)

static void brindle_view_box_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural,
                                     int* minimum_baseline, int* natural_baseline) {
  *minimum = 0;
  *natural = 0;
  *minimum_baseline = -1;
  *natural_baseline = -1;
}

static void brindle_view_box_size_allocate(GtkWidget* widget, int width, int height, int) {
  BrindleViewBox* box = BRINDLE_VIEW_BOX(widget);
  BoxState& s = *box->state;
  s.allocating = true;
  // An allocation at the same size, such as view_box_place queues, moves the children without
  // calling on_resize. The new size is stored before the call, so view_box_size already gives it
  // there.
  if (width != s.width || height != s.height) {
    s.width = width;
    s.height = height;
    if (s.on_resize) s.on_resize();
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_get_visible(child)) continue;
    // Read after on_resize, so it holds the new placing. Halves round away from zero: an x of 10.5
    // becomes 11, a width of 99.4 becomes 99.
    const Rect r = s.rects[child];
    GtkAllocation a{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                    static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
    gtk_widget_size_allocate(child, &a, -1);
  }
  s.allocating = false;
}

// Moves the focus on from the view that holds it (none: from outside) into
// the next view of the ring; see focus_order.hpp.
static gboolean move_focus(BrindleViewBox* box, GtkDirectionType direction, bool by_tab) {
  GtkWidget* widget = GTK_WIDGET(box);
  std::vector<GtkWidget*> children;
  std::vector<brindle::host::FocusPlace> places;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    const Rect r = box->state->rects[child];
    children.push_back(child);
    // A view can take the focus only when it is visible, drawn and has an area. One entry goes in
    // per child, so an index into places also picks the widget in children.
    places.push_back({gtk_widget_get_visible(child) && !box->state->undrawn.contains(child) &&
                          r.width > 0 && r.height > 0,
                      r.x, r.y});
  }
  std::optional<std::size_t> from;
  if (GtkWidget* holder = gtk_widget_get_focus_child(widget)) {
    from = static_cast<std::size_t>(std::find(children.begin(), children.end(), holder) -
                                    children.begin());
  }
  const auto to = brindle::host::next_focus_view(
      places, from,
      direction == GTK_DIR_TAB_BACKWARD ? brindle::host::FocusMove::previous
                                        : brindle::host::FocusMove::next);
  if (!to) return FALSE;
  GtkWidget* target = children[*to];
  // The key that crossed over reaches a view that newly has the focus, not
  // one that had it all along.
  const bool key_follows = by_tab && target != gtk_widget_get_focus_child(widget);
  // The grab changes the focus child, so key_follows has to be worked out before it. When it
  // fails, on_focus_enter is not called.
  if (!gtk_widget_grab_focus(target)) return FALSE;
  // A web view that gets the focus this way does not choose an element of
  // its page by itself (and then ignores Tab), so one is chosen for it.
  const bool forward = direction != GTK_DIR_TAB_BACKWARD;
  // Tab into another view gives tab, and Shift+Tab gives shift_tab. When the target already held
  // the focus they give first and last. A switch without Tab gives first in both directions.
  if (box->state->on_focus_enter)
    box->state->on_focus_enter(target, key_follows ? (forward ? FocusEntry::tab : FocusEntry::shift_tab)
                                                   : (forward || !by_tab ? FocusEntry::first : FocusEntry::last));
  return TRUE;
}

// A web view hands the focus back when Tab leaves its last element (or
// Shift+Tab its first); it goes on into the next view, never nowhere.
static gboolean brindle_view_box_focus(GtkWidget* widget, GtkDirectionType direction) {
  // Arrow keys and the other directions keep GtkWidget's own handling.
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD)
    return GTK_WIDGET_CLASS(brindle_view_box_parent_class)->focus(widget, direction);
  return move_focus(BRINDLE_VIEW_BOX(widget), direction, true);
}

// Later children are drawn over earlier ones. An undrawn child is skipped here but still gets its
// rectangle in the allocation.
static void brindle_view_box_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  const BoxState& s = *BRINDLE_VIEW_BOX(widget)->state;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (!s.undrawn.contains(child)) gtk_widget_snapshot_child(widget, child, snapshot);
  }
}

// Dispose can run more than once; a second run finds no children left. The state stays until
// finalize, as the box can still be called in between.
static void brindle_view_box_dispose(GObject* object) {
  GtkWidget* widget = GTK_WIDGET(object);
  while (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_unparent(child);
  G_OBJECT_CLASS(brindle_view_box_parent_class)->dispose(object);
}

static void brindle_view_box_finalize(GObject* object) {
  delete BRINDLE_VIEW_BOX(object)->state;
  G_OBJECT_CLASS(brindle_view_box_parent_class)->finalize(object);
}

static void brindle_view_box_class_init(BrindleViewBoxClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->dispose = brindle_view_box_dispose;
  object_class->finalize = brindle_view_box_finalize;
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->measure = brindle_view_box_measure;
  widget_class->size_allocate = brindle_view_box_size_allocate;
  widget_class->focus = brindle_view_box_focus;
  widget_class->snapshot = brindle_view_box_snapshot;
}

static void brindle_view_box_init(BrindleViewBox* box) { box->state = new BoxState(); }

namespace brindle::host::gtk {

GtkWidget* view_box_new() { return GTK_WIDGET(g_object_new(BRINDLE_TYPE_VIEW_BOX, nullptr)); }

// The empty rectangle leaves the child without an area, and so unable to take the focus by Tab,
// until view_box_place gives it one.
void view_box_add(BrindleViewBox* box, GtkWidget* child) {
  gtk_widget_set_parent(child, GTK_WIDGET(box));
  box->state->rects[child] = {};
}

void view_box_place(BrindleViewBox* box, GtkWidget* child, double x, double y, double width,
                    double height) {
  box->state->rects[child] = {x, y, width, height};
  // Inside an allocation the children are placed right after the layout.
  if (!box->state->allocating) gtk_widget_queue_allocate(GTK_WIDGET(box));
}

void view_box_set_drawn(BrindleViewBox* box, GtkWidget* child, bool drawn) {
  // Not shown, not to be clicked or typed into either.
  gtk_widget_set_can_target(child, drawn);
  gtk_widget_set_can_focus(child, drawn);
  if (drawn) {
    box->state->undrawn.erase(child);
  } else {
    box->state->undrawn.insert(child);
  }
  // The rectangle has not changed, so a redraw is enough and no allocation is queued.
  gtk_widget_queue_draw(GTK_WIDGET(box));
}

bool view_box_drawn(BrindleViewBox* box, GtkWidget* child) {
  return gtk_widget_get_visible(child) && !box->state->undrawn.contains(child);
}

// Replaces the handler held before. A size allocated earlier is not reported to the new one;
// view_box_size gives it.
void view_box_on_resize(BrindleViewBox* box, std::function<void()> on_resize) {
  box->state->on_resize = std::move(on_resize);
}

void view_box_on_focus_enter(BrindleViewBox* box,
                             std::function<void(GtkWidget*, FocusEntry)> on_focus_enter) {
  box->state->on_focus_enter = std::move(on_focus_enter);
}

bool view_box_switch_focus(BrindleViewBox* box, bool forward) {
  return move_focus(box, forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD, false);
}

// False before the first allocation, with width and height left as they were.
bool view_box_size(BrindleViewBox* box, int& width, int& height) {
  if (box->state->width < 0) return false;
  width = box->state->width;
  height = box->state->height;
  return true;
}

}  // namespace brindle::host::gtk
