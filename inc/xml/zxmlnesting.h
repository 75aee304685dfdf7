/*
  z_xml_nesting_within: a guard run on XML text before TinyXML parses it.

  TinyXML builds nested elements recursively, so a deeply nested document
  from outside would exhaust the stack. Readers of outside XML (spreadsheets,
  render paths) refuse a text whose elements nest deeper than their limit:

      if (!z_xml_nesting_within(text, 256)) { ...log and fail... }
*/
#pragma once

// True when no element of the NUL-terminated text nests deeper than `limit`.
// The scan follows TinyXML's reading of markup (comments, CDATA, end tags,
// quoted attribute values after '=', empty-element tags), so it never counts
// less nesting than the parser would build.
bool z_xml_nesting_within(const char* text, int limit);
