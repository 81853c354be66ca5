/*
 * Resolves links between records and keeps a file's tags both as a parsed map and as bytes stored
 * with the record. A tag read tries the map, then the stored bytes, and last the shared tag
 * source, whose answer fills both. The bytes are a marker followed by length-prefixed keys and
 * values, so a tag may contain any byte.
 */
#include "engine/store/Records.h"

#include <atomic>

#include "engine/store/ObjectContext.h"

namespace velmora::store {
namespace {

// Atomic for the pointer alone: whoever installs a source keeps it alive until no load can still
// be using it.
std::atomic<TagSource*> gTagSource{nullptr};

// Four bytes, lowest first: 300 becomes 2C 01 00 00. The length must fit in 32 bits.
void appendLength(std::string& out, std::size_t length) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(length >> shift));
}

bool readLength(const std::string& in, std::size_t& offset, std::size_t& length) {
  if (offset + 4 > in.size()) return false;
  length = 0;
  for (int i = 0; i < 4; ++i) {
    // Without the unsigned char step, a byte of 0x80 or more could sign-extend and set the higher
    // bits.
    length |= static_cast<std::size_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
  }
  offset += 4;
  return offset + length <= in.size();
}

constexpr std::string_view kTagDataMagic = "VT1";

}  // namespace

std::shared_ptr<Node> Node::parent() { return recordAs<Node>(related(node::kParent)); }

void Node::setParent(Node* parent) { setRelated(node::kParent, parent); }

std::vector<std::shared_ptr<Node>> Node::children() {
  if (managedObjectContext() == nullptr) return {};
  return managedObjectContext()->childrenOf(*this);
}

std::shared_ptr<FileMO> FileMO::cannotBeRenamedBefore() {
  return recordAs<FileMO>(related(node::kCannotBeRenamedBefore));
}

void FileMO::setCannotBeRenamedBefore(FileMO* sibling) {
  setRelated(node::kCannotBeRenamedBefore, sibling);
}

std::shared_ptr<FileMO> FileMO::mustBeRenamedBefore() {
  return recordAs<FileMO>(related(node::kMustBeRenamedBefore));
}

void FileMO::setMustBeRenamedBefore(FileMO* sibling) {
  setRelated(node::kMustBeRenamedBefore, sibling);
}

void FileMO::loadTagDictionary() {
  if (tagDictionary_) return;
  if (std::optional<std::string> data = tagData()) {
    // Bytes that do not parse count as no tags; the source is not asked.
    tagDictionary_ = deserializeTags(*data).value_or(TagDictionary{});
    return;
  }
  tagDictionary_ = TagDictionary{};
  obtainTagsFromFileSystem();
}

void FileMO::obtainTagsFromFileSystem() {
  TagSource* source = TagSource::shared();
  TagDictionary tags = source != nullptr ? source->allTagsFor(fullPath()) : TagDictionary{};
  // Serialized before the move below gives the map away. An empty map still yields "VT1", which
  // counts as set, so the next load does not ask again.
  setTagData(serializeTags(tags));
  tagDictionary_ = std::move(tags);
}

const FileMO::TagDictionary& FileMO::tagDictionary() {
  loadTagDictionary();
  return *tagDictionary_;
}

// One tag "a" with value "xy" takes 14 bytes: 3 for the marker, 4 + 1 for the key, 4 + 2 for the
// value.
std::string FileMO::serializeTags(const TagDictionary& tags) {
  std::string out(kTagDataMagic);
  for (const auto& [key, value] : tags) {
    appendLength(out, key.size());
    out += key;
    appendLength(out, value.size());
    out += value;
  }
  return out;
}

std::optional<FileMO::TagDictionary> FileMO::deserializeTags(const std::string& bytes) {
  if (bytes.compare(0, kTagDataMagic.size(), kTagDataMagic) != 0) return std::nullopt;
  TagDictionary tags;
  std::size_t offset = kTagDataMagic.size();
  while (offset < bytes.size()) {
    std::size_t keyLength = 0, valueLength = 0;
    if (!readLength(bytes, offset, keyLength)) return std::nullopt;
    std::string key = bytes.substr(offset, keyLength);
    offset += keyLength;
    if (!readLength(bytes, offset, valueLength)) return std::nullopt;
    tags[std::move(key)] = bytes.substr(offset, valueLength);
    offset += valueLength;
  }
  return tags;
}

TagSource* TagSource::shared() { return gTagSource.load(); }

void TagSource::setShared(TagSource* source) { gTagSource.store(source); }

}  // namespace velmora::store
