#pragma once
// The client-dataset XML data packet (version "2.0"): the format of the register files, of the
// validation log "ERROLOG.XML" and of the court's chart of accounts.
//
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0">
//   <METADATA>
//   <FIELDS>
//   <FIELD attrname="CNPJ" fieldtype="string" WIDTH="18"/>
//   ...
//   </FIELDS>
//   <PARAMS CHANGE_LOG="1 0 4"/>
//   </METADATA>
//   <ROWDATA>
//   <ROW RowState="4" CNPJ="..."/>
//   </ROWDATA>
//   </DATAPACKET>
//
// Field types: "string" (with WIDTH), "i4", "r8", "date" (yyyymmdd), "time" (hh:mm:ss, ".zzz" when the
// milliseconds are not zero), "dateTime" (yyyymmddThh:mm:ss[.zzz]), "boolean" (TRUE/FALSE) and "bin.hex"
// (base64). A ROW has one attribute per field that holds a value; an empty field has none. The bytes are
// Windows-1252 and the declaration names no encoding.
#include "datatable.h"

#include <QByteArray>
#include <QString>

// Writes the rows the table shows, in its order, to the file, replacing it only once the whole packet is
// on disk (written to a temporary file in the same folder, flushed, then renamed over the old one): a
// failure leaves the old file as it was and no temporary behind, and a save first removes what saves
// of the same file that were killed on the way left behind. With the change log every row is written as
// a new row of the log (RowState "4", and PARAMS lists the log), as the register windows write their
// registers.
// Raises AppError, before anything is written, for a value that cannot be written as its field's type
// (a whole number beyond 32 bits among them) and for a field name or a text with a character that
// Windows-1252 lacks; FileError when the file cannot be written. Both messages name the file.
void SaveDataPacket(const DataTable& table, const QString& nativePath, bool withChangeLog);

// The packet's bytes, as SaveDataPacket writes them; fileName names the file in error messages.
QByteArray DataPacketBytes(const DataTable& table, bool withChangeLog, const QString& fileName);

// Reads a packet into the table: its fields become those of the file's FIELDS, every ROW becomes a
// record in file order (RowState and PARAMS are ignored), a missing attribute reads as empty. A field
// name that Windows-1252 cannot carry, and a whole number beyond 32 bits (but in an "i8" column of a
// table that takes the file's fields), are refused. The
// table is closed first and opened at the end. On any failure the table is left as it was and an
// AppError (FileError when the file cannot be read) names the file and the problem.
void LoadDataPacket(DataTable& table, const QString& nativePath);

// As LoadDataPacket for a table with fields of its own, which it keeps: each of them must be in the
// file under its name (without regard to case) with a compatible type; the file's other columns are
// ignored and each value is read as the table's field type.
void LoadDataPacketFixed(DataTable& table, const QString& nativePath);

// The bytes of a packet's file, read once (for a reader that keeps them, as a signature of what it
// loaded); FileError, naming the file, when it is missing, a folder or cannot be read.
QByteArray ReadDataPacketFile(const QString& nativePath);
// Reads a packet held in memory; fileName names it in error messages.
enum class PacketFields { FromFile, Fixed };
void LoadDataPacketBytes(DataTable& table, const QByteArray& bytes, const QString& fileName,
                         PacketFields fields = PacketFields::FromFile);
