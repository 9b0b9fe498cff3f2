#pragma once

#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

namespace brelvik::app {

// The components of an owner: all of its descendants, depth first, in the
// order in which they were created, each with its name as a plain string.
//
// A lookup by name passes a dozen components and reads each one's name.
// QObject::objectName is a bindable property, and every read of it asks
// Qt's binding machinery (thread-local state) whether a binding is being
// evaluated; that made a lookup cost about 70 ns. This list reads each name
// once and is read again in full after any change that could alter what a
// walk of the objects would see: a component added, removed or destroyed,
// or a name changed. A search of it therefore finds exactly what a walk of
// the owner's descendants would find.
class Components : public QObject {
public:
    struct Component {
        QObject* object;
        QString name;
    };

    explicit Components(QObject& owner);

    // The components as they are now, in walk order.
    const std::vector<Component>& list() const
    {
        if (stale_) {
            Rebuild();
        }
        return list_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches `object` and its descendants for changes.
    void WatchTree(QObject& object);
    void Rebuild() const;
    void Collect(const QObject& parent) const;
    void MarkStale() { stale_ = true; }

    QObject& owner_;
    mutable std::vector<Component> list_;
    mutable bool stale_ = true;
};

}  // namespace brelvik::app
