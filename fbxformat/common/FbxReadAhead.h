// What the readers read ahead of a document read, between a file's open and
// its read (the settings and the object counts its definitions state,
// FbxReadDefinitionCounts), go through a main section that stays open for
// the read where the reader can keep it so.
#pragma once

class FbxFieldContainer;

// Opens the main section, or rewinds it when an earlier step of the same
// import left it open: the steps between a file's open and its read (the
// settings and counts read ahead, the read settings) and the read itself
// share one open of the section.
bool FbxOpenMainSectionOnce(FbxFieldContainer& pContainer);
