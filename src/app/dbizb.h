#pragma once

#include "platform/db/Query.h"

#include <QObject>

// The lookup data module: read-only lists of countries and post offices on dbform's connection.
class Tdbizbira : public QObject
{
    Q_OBJECT
public:
    explicit Tdbizbira(QObject* parent = nullptr);

    db::Query* Drzave;
    db::Query* Poste;
    db::DataSource* DrzaveSrc;
    db::DataSource* PosteSrc;
};

extern Tdbizbira* dbizbira;
