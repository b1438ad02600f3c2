// How scripting_client prints a reply: its code, then a line per value
// ("  <name>[<index>] (<type>): <value>", the index only for a field of
// several values), nested messages indented below their line, and a
// flattened property table (B_PROPERTY_INFO_TYPE) as BPropertyInfo prints
// it. An int32 "error" also shows its text.
#ifndef REPLY_PRINTER_H
#define REPLY_PRINTER_H

class BMessage;

void PrintReply(const BMessage& reply);

#endif  // REPLY_PRINTER_H
