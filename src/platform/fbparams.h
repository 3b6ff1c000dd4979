#pragma once
// The values bound to a statement's "?" marks, as the message that Firebird takes with it.
#include "firebird.h"
#include "value.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QVector>

namespace fbparams {
// Input message for the "?" marks of a statement, typed after the values given.
struct InputMessage {
    FbRef<Firebird::IMessageMetadata> meta;
    QByteArray buffer;
};

// Texts are encoded and declared in the connection's character set, but where Firebird describes the
// mark as a text without a set (NONE): there they go as Windows-1252 bytes declared NONE, which the
// database takes as they are, as it stores them. Bytes travel as OCTETS.
void buildInput(Firebird::IStatement* stmt, const QVector<Value>& params, unsigned charset, InputMessage& in);
} // namespace fbparams
