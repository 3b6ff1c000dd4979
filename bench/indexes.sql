-- Indexes on a few columns that link the tables, as an installation's database has them (the test
-- schema declares only primary keys). Without them the outer joins of the accounts file
-- (CONDIA_TCE), of the trip files (DESPESAD, DESPESADDOC) and of the decrees file (DESALD) visit a
-- whole table once per outer row, and the withholdings and invoices are found by scanning.
-- Indexes on DESPES (FICHA) and the like are left out on purpose: with them the optimizer drives the
-- month's commitment and payment queries from the appropriations and reads every commitment through
-- the index, which measured slower than a scan.
CREATE INDEX IX_CONDIA_TCE_BALCO ON CONDIA_TCE (BALCO);
CREATE INDEX IX_DESALD_DECRETO ON DESALD (DECRETO);
CREATE INDEX IX_NOTA_PKEMP ON NOTA (PKEMP);
CREATE INDEX IX_DESCSUB_SUB ON DESCSUB (PKEMP, NUMSUB);
CREATE INDEX IX_RATEIO_PAGAMENTO_SUB ON RATEIO_PAGAMENTO (PKEMP, NUMSUB);
CREATE INDEX IX_DESPESAD_PKEMP ON DESPESAD (PKEMP);
CREATE INDEX IX_DESPESADDOC_PKEMP ON DESPESADDOC (PKEMP);
COMMIT;
