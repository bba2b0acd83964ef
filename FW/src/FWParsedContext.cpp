/*
 * Adapts a parser to the storage interface. The four public load and save calls all go through the
 * private Load and Save, which turn any FWException into FWEOperationFailed. Load reads the file
 * into content and parses it; Save writes the parser's text into content and then into the file.
 */
#include "FWParsedContext.h"

#include "FWException.h"
#include "FWFile.h"

FWParsedContext::FWParsedContext(std::unique_ptr<FWParser> parser) : parser(std::move(parser)) {
  FW_CHECK(this->parser != nullptr);
}

FWParsedContext::~FWParsedContext() = default;

void FWParsedContext::SetPath(const std::string& filePath, bool fileMustExist) {
  // A new path makes the held text meaningless, so it is forgotten.
  content.clear();
  path = filePath;
  mustExist = fileMustExist;
}

void FWParsedContext::LoadObjects(FWObjectList& objects) {
  try {
    Load(objects);
  } catch (const FWException& e) {
    FW_THROW(FWEOperationFailed, "load", e.GetMessage());
  }
}

void FWParsedContext::SaveObjects(const FWObjectList& objects) {
  try {
    Save(objects);
  } catch (const FWException& e) {
    FW_THROW(FWEOperationFailed, "save", e.GetMessage());
  }
}

void FWParsedContext::LoadObject(FWObject& object) {
  try {
    FWObjectList objects;
    Load(objects);
    // Only the first of several objects is used. An empty text gives the object the state of a new
    // instance rather than leaving it as it was.
    if (!objects.empty()) {
      object.Assign(*objects.front());
    } else {
      object.Assign(*object.NewInstance());
    }
  } catch (const FWException& e) {
    FW_THROW(FWEOperationFailed, "load", e.GetMessage());
  }
}

void FWParsedContext::SaveObject(const FWObject& object) {
  try {
    FWObjectList objects;
    // Save takes a list, so the object is cloned into a one-element list.
    objects.push_back(object.Clone());
    Save(objects);
  } catch (const FWException& e) {
    FW_THROW(FWEOperationFailed, "save", e.GetMessage());
  }
}

void FWParsedContext::Load(FWObjectList& objects) {
  if (!path.empty()) {
    content.clear();
    FWFile file(path, ModeRead, false);
    // Only a missing file may load as an empty one: a file that is there but
    // cannot be read would be overwritten with defaults at the next save.
    if (!file.Read(content, FWStream::kAll, FWStream::kAll)) {
      // Content is emptied so that a partial read is never parsed.
      content.clear();
      if (mustExist || !FWFile::IsMissing(path)) {
        file.ThrowLastError(FWSourcePath(__FILE__), __LINE__);
      }
    }
  }
  // Without a path, the held content is parsed as it stands.
  parser->Read(objects, content);
}

void FWParsedContext::Save(const FWObjectList& objects) {
  // Content is set before the write, so GetContent holds the new text even when writing the file
  // fails.
  content = parser->Write(objects);
  if (path.empty()) return;
  FWNotification error;
  if (!FWFile::ReplaceContent(error, path, content)) FW_RAISE(error);
}
