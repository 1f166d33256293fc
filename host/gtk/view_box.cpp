#include "host/gtk/view_box.hpp"

#include <cmath>
#include <map>

namespace {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct BoxState {
  std::map<GtkWidget*, Rect> rects;
  std::function<void()> on_resize;
  int width = -1, height = -1;
  bool allocating = false;
};

}  // namespace

struct _BrindleViewBox {
  GtkWidget parent_instance;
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
  if (width != s.width || height != s.height) {
    s.width = width;
    s.height = height;
    if (s.on_resize) s.on_resize();
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_get_visible(child)) continue;
    const Rect r = s.rects[child];
    GtkAllocation a{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                    static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
    gtk_widget_size_allocate(child, &a, -1);
  }
  s.allocating = false;
}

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
}

static void brindle_view_box_init(BrindleViewBox* box) { box->state = new BoxState(); }

namespace brindle::host::gtk {

GtkWidget* view_box_new() { return GTK_WIDGET(g_object_new(BRINDLE_TYPE_VIEW_BOX, nullptr)); }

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

void view_box_on_resize(BrindleViewBox* box, std::function<void()> on_resize) {
  box->state->on_resize = std::move(on_resize);
}

bool view_box_size(BrindleViewBox* box, int& width, int& height) {
  if (box->state->width < 0) return false;
  width = box->state->width;
  height = box->state->height;
  return true;
}

}  // namespace brindle::host::gtk
