/*
 * Builds the lookup module: unparameterised queries over all countries and all post offices, each
 * with a data source, on dbform's Server. The constructor dereferences dbform, so the main module
 * must exist and be assigned first.
 */
#include "dbizb.h"

#include "dbfrm.h"

Tdbizbira* dbizbira = nullptr;

Tdbizbira::Tdbizbira(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbizbira"));
    Drzave = new db::Query(dbform->Server, this);
    Drzave->setObjectName(QStringLiteral("Drzave"));
    Drzave->setSql(QStringLiteral("Select * From SDrzave"));
    Poste = new db::Query(dbform->Server, this);
    Poste->setObjectName(QStringLiteral("Poste"));
    Poste->setSql(QStringLiteral("Select * From SPoste"));
    DrzaveSrc = new db::DataSource(Drzave, this);
    DrzaveSrc->setObjectName(QStringLiteral("DrzaveSrc"));
    PosteSrc = new db::DataSource(Poste, this);
    PosteSrc->setObjectName(QStringLiteral("PosteSrc"));
}
