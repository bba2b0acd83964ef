#pragma once
// FWParsedContext: a storage context (FWContext.h) that keeps its objects as
// the text of a parser (FWParser.h) in one file, read and written whole.
// Without a path it only converts: it parses the text it holds and keeps the
// text of what it saves (GetContent).
//
// Every failure of a load or a save is thrown as FWEOperationFailed with the
// operation "load" or "save" and the failure's message as its detail.
// Saving replaces the file through a temporary file beside it, so a write
// that fails part-way leaves the previous file as it was.
//
// Ownership: the context owns its parser. Thread rules: a context is used by
// one thread at a time.

#include <memory>
#include <string>

#include "FWContext.h"
#include "FWParser.h"

class FWParsedContext : public FWContext {
 public:
  explicit FWParsedContext(std::unique_ptr<FWParser> parser);
  ~FWParsedContext() override;

  // Forgets the content and stores the file to use. With mustExist false a
  // missing file loads as an empty text; with it true that is an error. A
  // file that is there but cannot be read is an error either way.
  void SetPath(const std::string& filePath, bool fileMustExist);
  const std::string& GetPath() const { return path; }
  // The text as last read or written.
  const std::string& GetContent() const { return content; }
  FWParser& GetParser() const { return *parser; }

  bool IsReadOnly() const override { return readOnly; }
  void LoadObjects(FWObjectList& objects) override;
  void SaveObjects(const FWObjectList& objects) override;
  void LoadObject(FWObject& object) override;
  void SaveObject(const FWObject& object) override;

 private:
  void Load(FWObjectList& objects);
  void Save(const FWObjectList& objects);

  std::string content;
  std::string path;  // empty: no file
  bool mustExist = false;
  std::unique_ptr<FWParser> parser;
  bool readOnly = false;
};
