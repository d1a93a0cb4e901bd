/*
 * Keeps one process-wide table from an interface's type to its objects in registration order; the
 * typed templates cast the untyped pointers back to the interface they were stored as.
 */
#include "common/Provided.h"

#include <unordered_map>

namespace coffrel::provided_detail {

namespace {
std::unordered_map<std::type_index, std::vector<std::shared_ptr<void>>>& objects()
{
    static std::unordered_map<std::type_index, std::vector<std::shared_ptr<void>>> o;
    return o;
}
}  // namespace

void add(std::type_index type, std::shared_ptr<void> object)
{
    objects()[type].push_back(std::move(object));
}

void* last(std::type_index type)
{
    const auto it = objects().find(type);
    // A type never registered, one withdrawn and an empty list all read as null; find() adds no
    // entry.
    return it == objects().end() || it->second.empty() ? nullptr : it->second.back().get();
}

std::vector<void*> all(std::type_index type)
{
    std::vector<void*> out;
    const auto it = objects().find(type);
    if (it != objects().end())
        for (const auto& p : it->second)
            out.push_back(p.get());
    return out;
}

void remove(std::type_index type)
{
    objects().erase(type);
}

}  // namespace coffrel::provided_detail
