/*
 * Keeps a lazily rebuilt list of the owner's descendants current by watching them. The constructor
 * puts an event filter on the owner and every descendant, and ties each descendant's name changes
 * and destruction to MarkStale. ChildAdded events extend the watch to new subtrees. list() walks
 * the tree again only when something has marked it stale.
 */
#include "components.h"

#include <QtCore/QEvent>

namespace brelvik::app {

Components::Components(QObject& owner) : owner_(owner)
{
    owner_.installEventFilter(this);
    for (QObject* child : owner_.children()) {
        WatchTree(*child);
    }
}

void Components::Rebuild() const
{
    list_.clear();
    Collect(owner_);
    stale_ = false;
}

void Components::Collect(const QObject& parent) const
{
    for (QObject* child : parent.children()) {
        list_.push_back({child, child->objectName()});
        Collect(*child);
    }
}

void Components::WatchTree(QObject& object)
{
    // Installing the filter again, or making the same unique connection
    // again, changes nothing.
    object.installEventFilter(this);
    connect(&object, &QObject::objectNameChanged, this, &Components::MarkStale, Qt::UniqueConnection);
    connect(&object, &QObject::destroyed, this, &Components::MarkStale, Qt::UniqueConnection);
    for (QObject* child : object.children()) {
        WatchTree(*child);
    }
}

bool Components::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // A child added later may already carry children of its own, so its whole subtree is
        // watched, not just the child.
        WatchTree(*static_cast<QChildEvent*>(event)->child());
        MarkStale();
    } else if (event->type() == QEvent::ChildRemoved) {
        MarkStale();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brelvik::app
