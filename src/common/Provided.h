#pragma once
// How a later folder plugs in. A layer that needs a window or a tool of a folder built after it declares, once,
// a small abstract class for that one job beside the code that asks for it (ui/UiWindows.h,
// viewers/ViewerWindows.h, viewers/ContentKinds.h, workspace/WorkspaceHooks.h, workspace/LibraryPasswords.h,
// app/AppWindows.h) and never names the window's class. The folder that brings the window registers it from its
// one install(), src/<folder>/widgets/Install.cpp, which main.cpp calls before the main window opens:
//
//     coffrel::provide<coffrel::ThumbnailPicker>(std::make_unique<ThumbnailWindowPicker>());
//
// The lower layer asks with provided<I>() (null: the window is not there, the caller's plain behaviour runs);
// an interface several folders add to (workspace::WorkspaceCommands, ContentKind) is read with
// providedAll<I>(), in the order of registration. provide() keeps the object until withdraw<I>() or the
// process's end. Everything runs on the program's thread. Tests provide fakes the same way and withdraw them.
#include <memory>
#include <typeindex>
#include <vector>

namespace coffrel {

namespace provided_detail {
void add(std::type_index type, std::shared_ptr<void> object);
void* last(std::type_index type);
std::vector<void*> all(std::type_index type);
void remove(std::type_index type);
}  // namespace provided_detail

// Registers an implementation of Interface (after any registered before).
template <class Interface>
void provide(std::unique_ptr<Interface> object)
{
    if (object)
        provided_detail::add(typeid(Interface), std::shared_ptr<Interface>(std::move(object)));
}

// The implementation of Interface registered last; nullptr when none is.
template <class Interface>
Interface* provided()
{
    return static_cast<Interface*>(provided_detail::last(typeid(Interface)));
}

// Every implementation of Interface, first registered first.
template <class Interface>
std::vector<Interface*> providedAll()
{
    std::vector<Interface*> out;
    for (void* p : provided_detail::all(typeid(Interface)))
        out.push_back(static_cast<Interface*>(p));
    return out;
}

// Drops every implementation of Interface.
template <class Interface>
void withdraw()
{
    provided_detail::remove(typeid(Interface));
}

}  // namespace coffrel
