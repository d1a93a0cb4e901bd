#pragma once
// The shared popup-menu vocabulary of the picture windows: a command key turned into scene or
// colour-operation codes, set by property name on the picture object a window shows. The target is any
// QObject carrying the named properties (declared or dynamic); a missing property makes the call fail.
#include <QString>

class QObject;

namespace modCairo {

// True when `key` is one of the scene keys (also when a prompt it opens is cancelled); false otherwise or on
// any error (properties set before the error keep their new values).
bool applySceneCommand(QObject* target, const QString& key);
// True when `key` is one of the colour-operation keys (also when a prompt is cancelled); false otherwise or
// on any error. Writes `maskPicOP` before `useMaskPicOP`, since the latter applies the operation at once.
bool applyColorOpCommand(QObject* target, const QString& key);

}  // namespace modCairo
