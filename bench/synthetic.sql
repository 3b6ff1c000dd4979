-- The synthetic accounting database of the benchmark: the books of the exercise 2013 of a large
-- fictional municipality, sized by its number of commitments.
--
-- Run with isql-fb -ch UTF8 after tests/fixtures/schema.sql, on a database whose table
-- BENCH_PARAMETROS (EMPENHOS INTEGER) holds the number of commitments (bench/make-synthetic does
-- both). Every value comes from a hash of the row's number, so a given size always gives the same
-- database. Rows are made inside the engine by EXECUTE BLOCK loops, in one transaction.
--
-- Proportions for N commitments (rows for N = 200,000 in brackets; 2.8 million rows in all):
--   DESPES       N commitments, plus 3% annulments                          [206,000]
--   DESLIQ       1.4 liquidations per commitment, 2% of them annulled       [291,526]
--   NOTA         one invoice per liquidation of goods and services          [156,651]
--   DESSUB       one payment order per paid liquidation                     [272,993]
--   RATEIO_PAGAMENTO  1.4 bank shares per payment order                     [391,052]
--   DESCSUB      withholdings on payroll and services                       [247,154]
--   DESPESAD / DESPESADDOC  trips and documents of the advances             [25,542 / 48,624]
--   CONDIA_TCE   5 movements per commitment                                 [1,000,000]
--   CONPLA_TCE   about N/40 accounts                                        [5,272]
--   DESCON       N/1000 bank accounts; CONCILIA_ITEM their month ends       [200 / 5,980]
--   DESORC       N/10 budget lines; DESDIS the same plus 7% credits/extra   [20,000 / 21,400]
--   DESALD       N/20 appropriation changes under N/500 decrees             [10,000 / 400]
--   RECORC / RECDIS / RECEIT  revenue lines, items and N/2 entries          [1,000 / 1,108 / 100,000]
--   DESFOR       N/20 suppliers with CPF or CNPJ (a few invalid or blank)   [10,000]
-- The reference month of any run holds about a twelfth of the dated rows.

SET TERM ^ ;

------------------------------------------------------------------------------------------------
-- Helpers, dropped at the end
------------------------------------------------------------------------------------------------

-- A well-mixed hash of (X, S) in 0..M-1.
CREATE FUNCTION BENCH_H (X BIGINT, S INTEGER, M INTEGER) RETURNS INTEGER AS
  DECLARE Y BIGINT;
BEGIN
  Y = MOD(X * 2654435761 + S * 1000003 + 12345, 4294967296);
  Y = BIN_XOR(Y, BIN_SHR(Y, 15));
  Y = MOD(Y * 1274126177, 4294967296);
  Y = BIN_XOR(Y, BIN_SHR(Y, 13));
  Y = MOD(Y * 1911520717, 4294967296);
  Y = BIN_XOR(Y, BIN_SHR(Y, 16));
  RETURN MOD(Y, M);
END^

-- The day D (0 to 364) of the exercise.
CREATE FUNCTION BENCH_DIA (D INTEGER) RETURNS DATE AS
BEGIN
  RETURN DATEADD(MINVALUE(MAXVALUE(D, 0), 364) DAY TO DATE '2013-01-01');
END^

-- Modulus-11 check digit of a digit string: weights 2, 3, ... from the right (CPF), or 2 to 9 over
-- and over (CNPJ, CICLO = 1).
CREATE FUNCTION BENCH_DV (D VARCHAR(14), CICLO SMALLINT) RETURNS SMALLINT AS
  DECLARE I INTEGER;
  DECLARE P INTEGER = 2;
  DECLARE S INTEGER = 0;
  DECLARE R INTEGER;
BEGIN
  I = CHAR_LENGTH(D);
  WHILE (I > 0) DO BEGIN
    S = S + CAST(SUBSTRING(D FROM I FOR 1) AS INTEGER) * P;
    P = P + 1;
    IF (CICLO = 1 AND P > 9) THEN P = 2;
    I = I - 1;
  END
  R = MOD(S, 11);
  RETURN IIF(R < 2, 0, 11 - R);
END^

-- The dotted revenue code of revenue line R.
CREATE FUNCTION BENCH_CODRE (R INTEGER) RETURNS VARCHAR(20) AS
BEGIN
  RETURN DECODE(MOD(R, 12), 0, '1112', 1, '1113', 2, '1121', 3, '1122', 4, '1321', 5, '1325', 6, '1721',
                7, '1722', 8, '1724', 9, '1911', 10, '1922', '2422')
         || '.' || LPAD(MOD(R / 12, 100), 2, '0') || '.' || LPAD(MOD(R / 1200, 100), 2, '0') || '.00';
END^

-- The date of decree D: its month cycles through the year.
CREATE FUNCTION BENCH_DATA_DECRETO (D INTEGER) RETURNS DATE AS
BEGIN
  RETURN DATEADD(MOD(D * 7, 27) DAY TO DATEADD(MOD(D - 1, 12) MONTH TO DATE '2013-01-01'));
END^

SET TERM ; ^

CREATE TABLE BENCH_UNIDADE (U INTEGER NOT NULL PRIMARY KEY, PODER CHAR(2), ORGAO CHAR(2), UNIDADE CHAR(2),
                            EMPRESA SMALLINT);
CREATE TABLE BENCH_ANALITICA (I INTEGER NOT NULL PRIMARY KEY, BALCO VARCHAR(21));
CREATE TABLE BENCH_BANCO (EMPRESA SMALLINT NOT NULL, J INTEGER NOT NULL, CONTA VARCHAR(15),
                          PRIMARY KEY (EMPRESA, J));
CREATE TABLE BENCH_NBANCO (EMPRESA SMALLINT NOT NULL PRIMARY KEY, QTD INTEGER);
COMMIT;

SET TERM ^ ;

------------------------------------------------------------------------------------------------
-- Entity, budget law, plan
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
BEGIN
  INSERT INTO CADCLI (MEXER, CLNT1, ENDERE, BAIRRO, CIDADE, UF, CEP, CGC, FONE, EMAIL, RESPONSAVEL)
    VALUES ('2013', 'MUNICÍPIO DE PORTO DAS ARAUCÁRIAS', 'AVENIDA BRASIL, 1500', 'CENTRO', 'PORTO DAS ARAUCÁRIAS',
            'PR', '85000-000', '76.208.145/0001-07', '(42) 3220-1000', 'contabilidade@araucarias.pr.gov.br',
            'HELENA MARIA DE SOUZA');
  INSERT INTO TABEMPRESA (EMPRESA, NOME, SIGLA, CNPJ) VALUES (1, 'PREFEITURA MUNICIPAL DE PORTO DAS ARAUCÁRIAS', 'PMPA', '76.208.145/0001-07');
  INSERT INTO TABEMPRESA (EMPRESA, NOME, SIGLA, CNPJ) VALUES (2, 'CÂMARA MUNICIPAL DE PORTO DAS ARAUCÁRIAS', 'CMPA', '01.614.925/0001-54');
  INSERT INTO TABEMPRESA (EMPRESA, NOME, SIGLA, CNPJ) VALUES (3, 'FUNDO MUNICIPAL DE SAÚDE', 'FMS', '11.397.502/0001-32');
  INSERT INTO TABEMPRESA (EMPRESA, NOME, SIGLA, CNPJ) VALUES (4, 'FUNDO MUNICIPAL DE EDUCAÇÃO', 'FME', '14.728.611/0001-90');
  INSERT INTO TABEMPRESA (EMPRESA, NOME, SIGLA, CNPJ) VALUES (5, 'INSTITUTO DE PREVIDÊNCIA DOS SERVIDORES', 'IPS', '03.559.760/0001-17');
  INSERT INTO logo (LOGO, MOSTRA) VALUES (NULL, 'N');
  INSERT INTO PARAMORC (LEI, DTLEI, PERC_SUPLEMENTACAO) VALUES ('3.870/2012', '2012-12-18', 25.00);
  INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI, DESCRICAO) VALUES ('PPA', 'NV', '3.502/2009', '2009-12-10', 'PLANO PLURIANUAL 2010-2013');
  INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI, DESCRICAO) VALUES ('LDO', 'NV', '3.811/2012', '2012-07-05', 'LEI DE DIRETRIZES ORÇAMENTÁRIAS PARA 2013');
  INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI, DESCRICAO) VALUES ('LDO', 'RV', '3.850/2012', '2012-10-22', 'REVISÃO DA LDO 2013');
END^

------------------------------------------------------------------------------------------------
-- Chart of accounts: 8 classes, 3 groups, 3 subgroups, 3 titles, 2 subtitles, then the analytic
-- accounts (codes of 1, 2, 3, 5, 7 and 9 characters, N1 to N6). The analytic accounts' number takes
-- two digits up to 99 accounts per subtitle (below about 1.74 million commitments), three beyond,
-- so that every code stays unique.
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE J INTEGER;
  DECLARE C INTEGER;
  DECLARE G INTEGER;
  DECLARE S INTEGER;
  DECLARE T INTEGER;
  DECLARE K INTEGER;
  DECLARE A INTEGER;
  DECLARE I INTEGER = 0;
  DECLARE WA INTEGER;
  DECLARE C1 VARCHAR(21);
  DECLARE C2 VARCHAR(21);
  DECLARE C3 VARCHAR(21);
  DECLARE C4 VARCHAR(21);
  DECLARE C5 VARCHAR(21);
  DECLARE C6 VARCHAR(21);
  DECLARE NC VARCHAR(60);
  DECLARE DC CHAR(1);
  DECLARE FIN CHAR(1);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  J = MAXVALUE(1, (MAXVALUE(300, N / 40) - 320) / 432);
  WA = MAXVALUE(2, CHAR_LENGTH(CAST(J AS VARCHAR(10))));
  C = 1;
  WHILE (C <= 8) DO BEGIN
    C1 = C;
    NC = DECODE(C, 1, 'ATIVO', 2, 'PASSIVO E PATRIMÔNIO LÍQUIDO', 3, 'VARIAÇÃO PATRIMONIAL DIMINUTIVA',
                4, 'VARIAÇÃO PATRIMONIAL AUMENTATIVA', 5, 'CONTROLES DA APROVAÇÃO DO PLANEJAMENTO',
                6, 'CONTROLES DA EXECUÇÃO DO PLANEJAMENTO', 7, 'CONTROLES DEVEDORES', 'CONTROLES CREDORES');
    DC = IIF(MOD(C, 2) = 1, 'D', 'C');
    INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, N1, IDENTIFICADOR_SUP_FINAN)
      VALUES (:C1, :NC, :DC, 'S', :C1, 'P');
    G = 1;
    WHILE (G <= 3) DO BEGIN
      C2 = C1 || G;
      FIN = IIF(C <= 2 AND G = 1, 'F', 'P');
      INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, N1, N2, IDENTIFICADOR_SUP_FINAN)
        VALUES (:C2, :NC || ' - GRUPO ' || :C2, :DC, 'S', :C1, :C2, :FIN);
      S = 1;
      WHILE (S <= 3) DO BEGIN
        C3 = C2 || S;
        INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, N1, N2, N3, IDENTIFICADOR_SUP_FINAN)
          VALUES (:C3, :NC || ' - SUBGRUPO ' || :C3, :DC, 'S', :C1, :C2, :C3, :FIN);
        T = 1;
        WHILE (T <= 3) DO BEGIN
          C4 = C3 || T || '1';
          INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, N1, N2, N3, N4, IDENTIFICADOR_SUP_FINAN)
            VALUES (:C4, 'TÍTULO ' || :C4, :DC, 'S', :C1, :C2, :C3, :C4, :FIN);
          K = 1;
          WHILE (K <= 2) DO BEGIN
            C5 = C4 || LPAD(K, 2, '0');
            INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, N1, N2, N3, N4, N5, IDENTIFICADOR_SUP_FINAN)
              VALUES (:C5, 'SUBTÍTULO ' || :C5, :DC, 'S', :C1, :C2, :C3, :C4, :C5, :FIN);
            A = 1;
            WHILE (A <= J) DO BEGIN
              C6 = C5 || LPAD(A, WA, '0');
              I = I + 1;
              -- A few accounts without a name, a nature or a court account number.
              INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, SEQ_TCE, N1, N2, N3, N4, N5, N6,
                                      IDENTIFICADOR_SUP_FINAN)
                VALUES (:C6,
                        IIF(BENCH_H(:I, 1, 400) = 0, '',
                            DECODE(BENCH_H(:I, 2, 8), 0, 'SERVIÇOS DE TERCEIROS', 1, 'MATERIAL DE CONSUMO',
                                   2, 'PESSOAL CIVIL', 3, 'TRANSFERÊNCIAS', 4, 'RECEITA TRIBUTÁRIA',
                                   5, 'OBRIGAÇÕES PATRONAIS', 6, 'DEPÓSITOS E CAUÇÕES', 'CRÉDITOS A RECEBER')
                            || ' - CONTA ' || :C6),
                        IIF(BENCH_H(:I, 3, 50) = 0, NULL, :DC), 'A',
                        IIF(BENCH_H(:I, 4, 100) = 0, NULL, LPAD(1 + BENCH_H(:I, 5, 998), 3, '0')),
                        :C1, :C2, :C3, :C4, :C5, :C6, :FIN);
              INSERT INTO BENCH_ANALITICA (I, BALCO) VALUES (:I, :C6);
              A = A + 1;
            END
            K = K + 1;
          END
          T = T + 1;
        END
        S = S + 1;
      END
      G = G + 1;
    END
    C = C + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Bank accounts (one treasury cash per entity, bank 000), each with its analytic account under
-- 1111101 (N7), and the reconciliation items of every month's last day. The bank account's number
-- in its code takes three digits up to 999 bank accounts (below a million commitments), four
-- beyond, and always one more than the analytic accounts' number, whose codes under 1111101 it
-- must not meet.
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NB INTEGER;
  DECLARE NA INTEGER;
  DECLARE WB INTEGER;
  DECLARE K INTEGER = 1;
  DECLARE E SMALLINT;
  DECLARE X INTEGER;
  DECLARE Q INTEGER;
  DECLARE M INTEGER;
  DECLARE P INTEGER;
  DECLARE CONTA VARCHAR(15);
  DECLARE BALCO VARCHAR(21);
  DECLARE BANCO CHAR(3);
  DECLARE NOME VARCHAR(60);
  DECLARE FIM DATE;
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  NB = MAXVALUE(12, N / 1000);
  SELECT COUNT(*), MAX(CHAR_LENGTH(BALCO)) - 7 + 1 FROM BENCH_ANALITICA INTO :NA, :WB;
  WB = MAXVALUE(3, CHAR_LENGTH(CAST(NB AS VARCHAR(10))), WB);
  E = 1;
  WHILE (E <= 5) DO BEGIN
    INSERT INTO BENCH_NBANCO (EMPRESA, QTD) VALUES (:E, 0);
    E = E + 1;
  END
  WHILE (K <= NB) DO BEGIN
    IF (K <= 5) THEN BEGIN
      E = K;
      CONTA = 'CAIXA' || K;
      BANCO = '000';
      NOME = 'TESOURARIA';
    END ELSE BEGIN
      X = BENCH_H(K, 11, 100);
      E = IIF(X < 55, 1, IIF(X < 65, 2, IIF(X < 80, 3, IIF(X < 90, 4, 5))));
      CONTA = (10000 + K * 37) || '-' || MOD(K * 7, 10);
      BANCO = DECODE(MOD(K, 6), 0, '001', 1, '104', 2, '237', 3, '341', 4, '033', '756');
      NOME = DECODE(BANCO, '001', 'BANCO DO BRASIL', '104', 'CAIXA ECONÔMICA FEDERAL', '237', 'BRADESCO',
                    '341', 'ITAÚ', '033', 'SANTANDER', 'SICOOB')
             || ' - ' || DECODE(BENCH_H(K, 12, 6), 0, 'MOVIMENTO GERAL', 1, 'FPM', 2, 'FUNDEB', 3, 'SAÚDE',
                                4, 'CONVÊNIO', 'FOLHA DE PAGAMENTO');
    END
    BALCO = '1111101' || LPAD(K, WB, '0');
    INSERT INTO DESCON (CONTA, EMPRESA, NOME, BANCO, AGENCIA, BALCO, BALCO_TCE, DTLAN)
      VALUES (:CONTA, :E, :NOME, :BANCO,
              IIF(:BANCO = '000' OR BENCH_H(:K, 13, 50) = 0, NULL,
                  LPAD(BENCH_H(:K, 14, 9999), 4, '0') || '-' || BENCH_H(:K, 15, 10)),
              :BALCO, :BALCO, DATEADD(:K * 20 DAY TO DATE '2000-01-03'));
    INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, SEQ_TCE, N1, N2, N3, N4, N5, N6, N7, IDENTIFICADOR_SUP_FINAN)
      VALUES (:BALCO, :NOME || ' ' || :CONTA, 'D', 'A', LPAD(100 + MOD(:K, 50), 3, '0'),
              '1', '11', '111', '11111', '1111101', '1111101', :BALCO, 'F');
    INSERT INTO BENCH_ANALITICA (I, BALCO) VALUES (:NA + :K, :BALCO);
    SELECT QTD FROM BENCH_NBANCO WHERE EMPRESA = :E INTO :Q;
    INSERT INTO BENCH_BANCO (EMPRESA, J, CONTA) VALUES (:E, :Q, :CONTA);
    UPDATE BENCH_NBANCO SET QTD = QTD + 1 WHERE EMPRESA = :E;

    -- The reconciliation at each month's end: the statement's balance and a few pending items;
    -- now and then a rounding remainder that rounds to zero.
    M = 1;
    WHILE (M <= 12) DO BEGIN
      FIM = DATEADD(-1 DAY TO DATEADD(M MONTH TO DATE '2013-01-01'));
      INSERT INTO CONCILIA_ITEM (DATA_CONCILIACAO, CONTA, NOME, SALDO, GRUPO, DOCUMENTO, DATA_ITEM)
        VALUES (:FIM, :CONTA, 'SALDO CONFORME EXTRATO BANCÁRIO', (BENCH_H(:K * 16 + :M, 16, 900000000) + 1000) / 100.00,
                '0', NULL, :FIM);
      P = BENCH_H(K * 16 + M, 17, 4);
      WHILE (P > 0) DO BEGIN
        X = BENCH_H(K * 64 + M * 4 + P, 18, 5);
        INSERT INTO CONCILIA_ITEM (DATA_CONCILIACAO, CONTA, NOME, SALDO, GRUPO, DOCUMENTO, DATA_ITEM)
          VALUES (:FIM, :CONTA,
                  DECODE(:X, 0, 'DIFERENÇA DE ARREDONDAMENTO', 1, 'CHEQUE NÃO COMPENSADO', 2, 'DEPÓSITO NÃO CREDITADO',
                         3, 'CRÉDITO DO BANCO NÃO CONTABILIZADO', 'TARIFA BANCÁRIA NÃO CONTABILIZADA'),
                  IIF(:X = 0, 0.0040, (BENCH_H(:K * 64 + :M * 4 + :P, 19, 5000000) + 100) / 100.00),
                  IIF(:X = 0, '3', CAST(:X AS CHAR(1))), 'DOC ' || :K || '/' || :M || '/' || :P, :FIM);
        P = P - 1;
      END
      M = M + 1;
    END
    K = K + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Ledger movements: double entries on the analytic accounts, spread over the year; opening
-- balances on the first days, closing entries on the last
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NA INTEGER;
  DECLARE P INTEGER = 1;
  DECLARE PARES INTEGER;
  DECLARE X INTEGER;
  DECLARE E SMALLINT;
  DECLARE D INTEGER;
  DECLARE IE SMALLINT;
  DECLARE DIA DATE;
  DECLARE B1 VARCHAR(21);
  DECLARE B2 VARCHAR(21);
  DECLARE V NUMERIC(15,2);
  DECLARE H VARCHAR(200);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  SELECT COUNT(*) FROM BENCH_ANALITICA INTO :NA;
  PARES = N * 5 / 2;
  WHILE (P <= PARES) DO BEGIN
    X = BENCH_H(P, 21, 100);
    E = IIF(X < 70, 1, IIF(X < 75, 2, IIF(X < 87, 3, IIF(X < 95, 4, 5))));
    D = BENCH_H(P, 22, 365);
    IE = 2;
    IF (D < 2 AND BENCH_H(P, 23, 10) < 5) THEN IE = 1;
    IF (D > 362 AND BENCH_H(P, 23, 10) < 3) THEN IE = 32 + BENCH_H(P, 24, 3);
    DIA = BENCH_DIA(D);
    SELECT BALCO FROM BENCH_ANALITICA WHERE I = 1 + BENCH_H(:P, 25, :NA) INTO :B1;
    SELECT BALCO FROM BENCH_ANALITICA WHERE I = 1 + BENCH_H(:P, 26, :NA) INTO :B2;
    V = (BENCH_H(P, 27, 5000000) + 100) / 100.00;
    H = DECODE(IE, 1, 'SALDO DE ABERTURA DO EXERCÍCIO', 2,
               DECODE(BENCH_H(P, 28, 5), 0, 'ARRECADAÇÃO DE RECEITA', 1, 'PAGAMENTO DE EMPENHO', 2, 'LIQUIDAÇÃO DE DESPESA',
                      3, 'TRANSFERÊNCIA ENTRE CONTAS', 'RETENÇÃO EM FOLHA DE PAGAMENTO'),
               'ENCERRAMENTO DO EXERCÍCIO') || ' - LANÇAMENTO ' || P;
    INSERT INTO CONDIA_TCE (UG, BALCO, DATAE, IE, DEBIT, CREDI, DOCUMENTO, HISTORICO)
      VALUES (:E, :B1, :DIA, :IE, :V, 0, 'LC ' || :P, :H);
    INSERT INTO CONDIA_TCE (UG, BALCO, DATAE, IE, DEBIT, CREDI, DOCUMENTO, HISTORICO)
      VALUES (:E, :B2, :DIA, :IE, 0, :V, 'LC ' || :P, :H);
    P = P + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Suppliers (CNPJ or CPF, with or without their mask; a few invalid or blank), history texts,
-- agreements and tenders
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NF INTEGER;
  DECLARE C INTEGER = 1;
  DECLARE X INTEGER;
  DECLARE TIPO CHAR(2);
  DECLARE BASE VARCHAR(14);
  DECLARE DOC VARCHAR(20);
  DECLARE NOME VARCHAR(60);
  DECLARE D1 SMALLINT;
  DECLARE D2 SMALLINT;
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  NF = MAXVALUE(100, N / 20);
  WHILE (C <= NF) DO BEGIN
    X = BENCH_H(C, 31, 100);
    TIPO = IIF(X < 60, '01', IIF(X < 98, '02', '03'));
    IF (TIPO = '01') THEN BEGIN
      BASE = LPAD(BENCH_H(C, 32, 99999999), 8, '0') || '0001';
      D1 = BENCH_DV(BASE, 1);
      D2 = BENCH_DV(BASE || D1, 1);
      DOC = BASE || D1 || D2;
      IF (BENCH_H(C, 33, 2) = 0) THEN
        DOC = SUBSTRING(DOC FROM 1 FOR 2) || '.' || SUBSTRING(DOC FROM 3 FOR 3) || '.' || SUBSTRING(DOC FROM 6 FOR 3)
              || '/' || SUBSTRING(DOC FROM 9 FOR 4) || '-' || SUBSTRING(DOC FROM 13 FOR 2);
      NOME = DECODE(BENCH_H(C, 34, 8), 0, 'COMERCIAL', 1, 'CONSTRUTORA', 2, 'DISTRIBUIDORA', 3, 'PAPELARIA',
                    4, 'AUTO PEÇAS', 5, 'INFORMÁTICA', 6, 'DROGARIA', 'SERVIÇOS GERAIS')
             || ' ' || DECODE(BENCH_H(C, 35, 6), 0, 'ARAUCÁRIA', 1, 'PARANÁ', 2, 'SÃO JOÃO', 3, 'VALE VERDE',
                              4, 'BOA VISTA', 'CENTRAL')
             || ' ' || C || IIF(BENCH_H(C, 36, 3) = 0, ' ME', ' LTDA');
    END ELSE BEGIN
      BASE = LPAD(BENCH_H(C, 32, 999999999), 9, '0');
      D1 = BENCH_DV(BASE, 0);
      D2 = BENCH_DV(BASE || D1, 0);
      DOC = BASE || D1 || D2;
      IF (BENCH_H(C, 33, 2) = 0) THEN
        DOC = SUBSTRING(DOC FROM 1 FOR 3) || '.' || SUBSTRING(DOC FROM 4 FOR 3) || '.' || SUBSTRING(DOC FROM 7 FOR 3)
              || '-' || SUBSTRING(DOC FROM 10 FOR 2);
      NOME = DECODE(BENCH_H(C, 34, 10), 0, 'JOÃO', 1, 'MARIA', 2, 'JOSÉ', 3, 'ANA', 4, 'ANTÔNIO', 5, 'FRANCISCA',
                    6, 'CARLOS', 7, 'LÚCIA', 8, 'PAULO', 'SEBASTIÃO')
             || ' ' || DECODE(BENCH_H(C, 35, 8), 0, 'DA SILVA', 1, 'DOS SANTOS', 2, 'PEREIRA', 3, 'CONCEIÇÃO',
                              4, 'ASSUNÇÃO', 5, 'GONÇALVES', 6, 'OLIVEIRA', 'FONSECA')
             || ' ' || C;
    END
    X = BENCH_H(C, 37, 1000);
    IF (X < 3) THEN DOC = '';
    ELSE IF (X < 6) THEN DOC = SUBSTRING(DOC FROM 1 FOR CHAR_LENGTH(DOC) - 1)
                             || MOD(CAST(SUBSTRING(DOC FROM CHAR_LENGTH(DOC) FOR 1) AS INTEGER) + 1, 10);
    INSERT INTO DESFOR (CODIF, NOME, CODTIP, INSMF, ENDERECO, CIDADE, UF)
      VALUES (:C, :NOME, :TIPO, :DOC, 'RUA ' || DECODE(BENCH_H(:C, 38, 4), 0, 'XV DE NOVEMBRO', 1, 'DAS PALMEIRAS',
                                                       2, 'SÃO PAULO', 'MARECHAL DEODORO') || ', ' || BENCH_H(:C, 39, 2000),
              'PORTO DAS ARAUCÁRIAS', 'PR');
    C = C + 1;
  END

  C = 1;
  WHILE (C <= 200) DO BEGIN
    INSERT INTO DESHIS (HISTO, PRODU)
      VALUES (:C, 'VALOR QUE SE EMPENHA PARA ' ||
                  DECODE(MOD(:C, 10), 0, 'AQUISIÇÃO DE MATERIAL DE CONSUMO', 1, 'PAGAMENTO DA FOLHA DOS SERVIDORES',
                         2, 'CONTRATAÇÃO DE SERVIÇOS DE TERCEIROS', 3, 'EXECUÇÃO DE OBRAS E INSTALAÇÕES',
                         4, 'AQUISIÇÃO DE EQUIPAMENTOS E MATERIAL PERMANENTE', 5, 'ADIANTAMENTO A SERVIDOR PARA VIAGEM',
                         6, 'PAGAMENTO DE OBRIGAÇÕES PATRONAIS', 7, 'LOCAÇÃO DE IMÓVEIS',
                         8, 'FORNECIMENTO DE ALIMENTAÇÃO ESCOLAR', 'MANUTENÇÃO DE VEÍCULOS DA FROTA MUNICIPAL')
                  || ' - MODELO ' || :C);
    C = C + 1;
  END
  C = 1;
  WHILE (C <= MAXVALUE(10, N / 2000)) DO BEGIN
    INSERT INTO CADCONV (CONVENIO, NUMCONV, DATA, OBJETO)
      VALUES (:C, LPAD(:C, 3, '0') || '/' || (2010 + MOD(:C, 4)), BENCH_DIA(BENCH_H(:C, 41, 365)) - 730,
              'CONVÊNIO PARA ' || DECODE(MOD(:C, 4), 0, 'PAVIMENTAÇÃO', 1, 'CONSTRUÇÃO DE UNIDADE DE SAÚDE',
                                         2, 'TRANSPORTE ESCOLAR', 'AQUISIÇÃO DE AMBULÂNCIA'));
    C = C + 1;
  END
  C = 1;
  WHILE (C <= MAXVALUE(50, N / 100)) DO BEGIN
    INSERT INTO CADLIC (NUMLIC, NUMPRO, MODALIDADE, DATA)
      VALUES (:C, LPAD(:C, 4, '0') || '/' || IIF(MOD(:C, 3) = 0, '2012', '2013'),
              DECODE(MOD(:C, 5), 0, 'PREGÃO PRESENCIAL', 1, 'PREGÃO ELETRÔNICO', 2, 'TOMADA DE PREÇOS',
                     3, 'CONCORRÊNCIA', 'DISPENSA DE LICITAÇÃO'),
              BENCH_DIA(BENCH_H(:C, 42, 365)) - 180);
    C = C + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Budget units, projects and activities, programmes
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE U INTEGER = 0;
  DECLARE P CHAR(2);
  DECLARE O CHAR(2);
  DECLARE UN CHAR(2);
  DECLARE E SMALLINT;
  DECLARE NOME VARCHAR(100);
  DECLARE K INTEGER;
BEGIN
  WHILE (U <= 40) DO BEGIN
    IF (U = 0) THEN BEGIN
      P = '01'; O = '01'; UN = '01'; E = 2; NOME = 'CÂMARA MUNICIPAL';
    END ELSE BEGIN
      P = '02';
      O = LPAD(2 + (U - 1) / 2, 2, '0');
      UN = LPAD(1 + MOD(U - 1, 2), 2, '0');
      E = DECODE(O, '05', 3, '06', 4, '07', 5, 1);
      NOME = DECODE(O, '02', 'GABINETE DO PREFEITO', '03', 'SECRETARIA MUNICIPAL DE ADMINISTRAÇÃO',
                    '04', 'SECRETARIA MUNICIPAL DE FINANÇAS', '05', 'FUNDO MUNICIPAL DE SAÚDE',
                    '06', 'FUNDO MUNICIPAL DE EDUCAÇÃO', '07', 'INSTITUTO DE PREVIDÊNCIA',
                    '08', 'SECRETARIA MUNICIPAL DE OBRAS', '09', 'SECRETARIA MUNICIPAL DE ASSISTÊNCIA SOCIAL',
                    '10', 'SECRETARIA MUNICIPAL DE AGRICULTURA', '11', 'SECRETARIA MUNICIPAL DE CULTURA',
                    '12', 'SECRETARIA MUNICIPAL DE ESPORTES', '13', 'SECRETARIA MUNICIPAL DE MEIO AMBIENTE',
                    '14', 'SECRETARIA MUNICIPAL DE TRANSPORTES', '15', 'SECRETARIA MUNICIPAL DE TURISMO',
                    '16', 'SECRETARIA MUNICIPAL DE PLANEJAMENTO', '17', 'PROCURADORIA GERAL DO MUNICÍPIO',
                    '18', 'CONTROLADORIA GERAL DO MUNICÍPIO', '19', 'SECRETARIA MUNICIPAL DE HABITAÇÃO',
                    '20', 'SECRETARIA MUNICIPAL DE SEGURANÇA', 'SECRETARIA MUNICIPAL DE INDÚSTRIA E COMÉRCIO')
             || IIF(UN = '02', ' - FUNDO ESPECIAL', '');
    END
    INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES (:P, :O, :UN, :NOME);
    INSERT INTO BENCH_UNIDADE (U, PODER, ORGAO, UNIDADE, EMPRESA) VALUES (:U, :P, :O, :UN, :E);
    U = U + 1;
  END
  INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('99', '99', '99', 'RESERVA DE CONTINGÊNCIA');

  K = 1;
  WHILE (K <= 80) DO BEGIN
    INSERT INTO TABPROJATIV (PROJATIV, NOME, TIPO)
      VALUES ('10' || LPAD(:K, 2, '0'),
              DECODE(MOD(:K, 5), 0, 'CONSTRUÇÃO DE ESCOLA', 1, 'PAVIMENTAÇÃO DE VIAS URBANAS', 2, 'AMPLIAÇÃO DE UNIDADE DE SAÚDE',
                     3, 'AQUISIÇÃO DE VEÍCULOS', 'REFORMA DE PRÉDIOS PÚBLICOS') || ' - ETAPA ' || :K, '1');
    K = K + 1;
  END
  K = 1;
  WHILE (K <= 200) DO BEGIN
    INSERT INTO TABPROJATIV (PROJATIV, NOME, TIPO)
      VALUES ('2' || LPAD(:K, 3, '0'),
              DECODE(MOD(:K, 6), 0, 'MANUTENÇÃO DAS ATIVIDADES ADMINISTRATIVAS', 1, 'MANUTENÇÃO DO ENSINO FUNDAMENTAL',
                     2, 'ATENÇÃO BÁSICA À SAÚDE', 3, 'MANUTENÇÃO DA FROTA', 4, 'PROGRAMAS SOCIAIS',
                     'ENCARGOS COM PESSOAL') || ' ' || :K, '2');
    K = K + 1;
  END
  K = 1;
  WHILE (K <= 5) DO BEGIN
    INSERT INTO TABPROJATIV (PROJATIV, NOME, TIPO) VALUES ('300' || :K, 'OPERAÇÃO ESPECIAL - SENTENÇAS JUDICIAIS ' || :K, '3');
    K = K + 1;
  END
  INSERT INTO TABPROJATIV (PROJATIV, NOME, TIPO) VALUES ('0001', 'RESERVA DE CONTINGÊNCIA', '4');

  K = 1;
  WHILE (K <= 60) DO BEGIN
    INSERT INTO TABPROGRAMA (PROGRAMA, NOME)
      VALUES (LPAD(:K, 4, '0'),
              DECODE(MOD(:K, 6), 0, 'GESTÃO ADMINISTRATIVA', 1, 'EDUCAÇÃO DE QUALIDADE', 2, 'SAÚDE DA FAMÍLIA',
                     3, 'CIDADE LIMPA', 4, 'ASSISTÊNCIA SOCIAL', 'INFRAESTRUTURA URBANA') || ' ' || :K);
    K = K + 1;
  END
  INSERT INTO TABPROGRAMA (PROGRAMA, NOME) VALUES ('9999', 'RESERVA DE CONTINGÊNCIA');
END^

------------------------------------------------------------------------------------------------
-- The expense budget (DESORC) and the appropriations of the exercise (DESDIS): the budget's lines,
-- then additional credits without initial amount, then extra-budgetary items
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE ND INTEGER;
  DECLARE NADD INTEGER;
  DECLARE NEXT INTEGER;
  DECLARE F INTEGER = 1;
  DECLARE X INTEGER;
  DECLARE U INTEGER;
  DECLARE E SMALLINT;
  DECLARE P CHAR(2);
  DECLARE O CHAR(2);
  DECLARE UN CHAR(2);
  DECLARE FU CHAR(2);
  DECLARE SF CHAR(3);
  DECLARE PG CHAR(4);
  DECLARE PA CHAR(4);
  DECLARE CT CHAR(1);
  DECLARE GR CHAR(1);
  DECLARE MD CHAR(2);
  DECLARE EL CHAR(2);
  DECLARE FON CHAR(10);
  DECLARE DOT NUMERIC(15,2);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  ND = MAXVALUE(200, N / 10);
  NADD = MAXVALUE(12, ND / 20);
  NEXT = MAXVALUE(5, ND / 50);
  WHILE (F <= ND + NADD + NEXT) DO BEGIN
    IF (MOD(F, 97) = 0 AND F <= ND) THEN BEGIN
      E = 1; P = '99'; O = '99'; UN = '99'; FU = '99'; SF = '999'; PG = '9999'; PA = '0001';
      CT = '9'; GR = '9'; MD = '99'; EL = '99';
    END ELSE BEGIN
      U = BENCH_H(F, 51, 41);
      SELECT PODER, ORGAO, UNIDADE, EMPRESA FROM BENCH_UNIDADE WHERE U = :U INTO :P, :O, :UN, :E;
      X = BENCH_H(F, 52, 7);
      IF (U = 0) THEN BEGIN FU = '01'; SF = '031'; END
      ELSE IF (O = '05') THEN BEGIN FU = '10'; SF = '301'; END
      ELSE IF (O = '06') THEN BEGIN FU = '12'; SF = '361'; END
      ELSE IF (O = '07') THEN BEGIN FU = '09'; SF = '272'; END
      ELSE BEGIN
        FU = DECODE(X, 0, '04', 1, '15', 2, '08', 3, '26', 4, '20', 5, '13', '04');
        SF = DECODE(X, 0, '122', 1, '451', 2, '244', 3, '782', 4, '606', 5, '392', '123');
      END
      PG = LPAD(1 + BENCH_H(F, 53, 60), 4, '0');
      X = BENCH_H(F, 54, 100);
      PA = IIF(X < 20, '10' || LPAD(1 + BENCH_H(F, 55, 80), 2, '0'),
               IIF(X < 22, '300' || (1 + BENCH_H(F, 55, 5)), '2' || LPAD(1 + BENCH_H(F, 55, 200), 3, '0')));
      X = BENCH_H(F, 56, 100);
      CT = IIF(X < 86, '3', '4');
      GR = IIF(X < 30, '1', IIF(X < 86, '3', '4'));
      MD = '90';
      EL = IIF(X < 25, '11', IIF(X < 30, '13', IIF(X < 50, '30', IIF(X < 68, '39', IIF(X < 74, '36',
           IIF(X < 80, '14', IIF(X < 86, '33', IIF(X < 93, '51', '52'))))))));
    END
    X = BENCH_H(F, 57, 1000);
    FON = IIF(X = 0, NULL, DECODE(MOD(X, 6), 0, '0100000000', 1, '0101000000', 2, '0102000000', 3, '0118000000',
                                  4, '0119000000', '0150000000'));
    DOT = IIF(F > ND, 0, (BENCH_H(F, 58, 199000000) + 1000000) / 100.00);
    IF (F <= ND) THEN
      INSERT INTO DESORC (FICHA, EMPRESA, PODER, ORGAO, UNIDADE, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CATEGORIA,
                          GRUPO, MODALIDADE, ELEMENTO, FONCODIGO, DOTAC)
        VALUES (:F, :E, :P, :O, :UN, :FU, :SF, :PG, :PA, :CT, :GR, :MD, :EL, :FON, :DOT);
    INSERT INTO DESDIS (FICHA, EMPRESA, PODER, ORGAO, UNIDADE, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CATEGORIA,
                        GRUPO, MODALIDADE, ELEMENTO, CATEC, FONCODIGO, DOTAC, EXTRA, CREDITO)
      VALUES (:F, :E, :P, :O, :UN, :FU, :SF, :PG, :PA, :CT, :GR, :MD, :EL,
              :CT || '.' || :GR || '.' || :MD || '.' || :EL || '.00', :FON, :DOT,
              IIF(:F > :ND + :NADD, 'S', 'N'),
              IIF(:F > :ND AND :F <= :ND + :NADD, DECODE(BENCH_H(:F, 59, 3), 0, 'SU', 1, 'ES', 'EX'), NULL));
    F = F + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Decrees and the appropriation changes under them: every additional credit is opened by one
-- change; the other changes move the budget's lines up and down
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE ND INTEGER;
  DECLARE NADD INTEGER;
  DECLARE NEXT INTEGER;
  DECLARE NDEC INTEGER;
  DECLARE D INTEGER = 1;
  DECLARE A INTEGER = 1;
  DECLARE F INTEGER;
  DECLARE DIA DATE;
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  ND = MAXVALUE(200, N / 10);
  NADD = MAXVALUE(12, ND / 20);
  NEXT = MAXVALUE(5, ND / 50);
  NDEC = MAXVALUE(24, N / 500);
  WHILE (D <= NDEC) DO BEGIN
    INSERT INTO CADDECRETO (DECRETO, DTLAN, LEI, DTLEI, DESCRICAO)
      VALUES (:D, BENCH_DATA_DECRETO(:D),
              IIF(MOD(:D, 97) = 7, NULL, IIF(MOD(:D, 5) = 0, '3.902/2013', '3.870/2012')),
              IIF(MOD(:D, 5) = 0, DATE '2013-01-15', DATE '2012-12-18'),
              'ABRE CRÉDITO ' || DECODE(MOD(:D, 3), 0, 'SUPLEMENTAR', 1, 'ESPECIAL', 'EXTRAORDINÁRIO') || ' - DECRETO ' || :D);
    D = D + 1;
  END
  WHILE (A <= MAXVALUE(240, N / 20)) DO BEGIN
    D = 1 + BENCH_H(A, 61, NDEC);
    F = IIF(A <= NADD, ND + A, 1 + BENCH_H(A, 62, ND + NADD + NEXT));
    DIA = BENCH_DATA_DECRETO(D);
    IF (BENCH_H(A, 63, 20) = 0) THEN DIA = DATEADD(5 DAY TO DIA);
    INSERT INTO DESALD (FICHA, DECRETO, DTLAN, VALOR)
      VALUES (:F, :D, :DIA,
              IIF(:A > :NADD AND BENCH_H(:A, 64, 4) = 0, -1, 1) * (BENCH_H(:A, 65, 50000000) + 10000) / 100.00);
    A = A + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Revenue: the budget's revenue lines and deductions, the revenue items (budgetary, deductions
-- coded 95, withholdings received outside the budget) and the entries collected over the year
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NR INTEGER;
  DECLARE NDED INTEGER;
  DECLARE R INTEGER = 1;
  DECLARE X INTEGER;
  DECLARE E SMALLINT;
  DECLARE CODRE VARCHAR(20);
  DECLARE NOME VARCHAR(100);
  DECLARE NA INTEGER;
  DECLARE BALCO VARCHAR(21);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  SELECT COUNT(*) FROM BENCH_ANALITICA INTO :NA;
  NR = MAXVALUE(60, N / 200);
  NDED = MAXVALUE(6, NR / 10);
  WHILE (R <= NR) DO BEGIN
    X = BENCH_H(R, 71, 100);
    E = IIF(X < 80, 1, IIF(X < 95, 3, 4));
    CODRE = BENCH_CODRE(R);
    NOME = DECODE(SUBSTRING(CODRE FROM 1 FOR 4), '1112', 'IMPOSTO PREDIAL E TERRITORIAL URBANO', '1113', 'IMPOSTO SOBRE SERVIÇOS',
                  '1121', 'TAXAS PELO PODER DE POLÍCIA', '1122', 'TAXAS PELA PRESTAÇÃO DE SERVIÇOS', '1321', 'RECEITA DE APLICAÇÕES FINANCEIRAS',
                  '1325', 'REMUNERAÇÃO DE DEPÓSITOS', '1721', 'COTA-PARTE DO FPM', '1722', 'COTA-PARTE DO ICMS',
                  '1724', 'TRANSFERÊNCIAS DO FUNDEB', '1911', 'MULTAS E JUROS DE MORA', '1922', 'RESTITUIÇÕES',
                  'OPERAÇÕES DE CRÉDITO') || ' - ' || R;
    INSERT INTO RECORC (FICHA, EMPRESA, CODRE, NOME, TOTOR)
      VALUES (:R, :E, :CODRE, :NOME, (BENCH_H(:R, 72, 500000000) + 100000) / 100.00);
    SELECT BALCO FROM BENCH_ANALITICA WHERE I = 1 + BENCH_H(:R, 73, :NA) INTO :BALCO;
    INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, NOME, EXTRA, BALCO) VALUES (:R, :E, :CODRE, :NOME, 'N', :BALCO);
    R = R + 1;
  END
  -- Deduction J deducts from revenue line 1 + BENCH_H(J, 74, NR); RECEIT repeats the formula.
  R = 1;
  WHILE (R <= NDED) DO BEGIN
    X = 1 + BENCH_H(R, 74, NR);
    CODRE = BENCH_CODRE(X);
    INSERT INTO RECORC_DEDUCOES (CODRE, CODRE_REF, VALOR)
      VALUES ('9' || SUBSTRING(:CODRE FROM 2), :CODRE, (BENCH_H(:R, 75, 100000000) + 100000) / 100.00);
    SELECT EMPRESA FROM RECDIS WHERE FICHA = :X INTO :E;
    INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, NOME, EXTRA, BALCO)
      VALUES (:NR + :R, :E, '95' || SUBSTRING(:CODRE FROM 3), 'DEDUÇÃO PARA FORMAÇÃO DO FUNDEB - ' || :R, 'N', '452110101');
    R = R + 1;
  END
  R = 1;
  WHILE (R <= 8) DO BEGIN
    INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, NOME, EXTRA, BALCO)
      VALUES (:NR + :NDED + :R, 1, '0000.00.00.0' || :R,
              DECODE(:R, 1, 'INSS RETIDO', 2, 'IMPOSTO DE RENDA RETIDO NA FONTE', 3, 'ISS RETIDO', 4, 'PENSÃO ALIMENTÍCIA',
                     5, 'CONSIGNAÇÃO BANCÁRIA', 6, 'CONTRIBUIÇÃO SINDICAL', 7, 'PREVIDÊNCIA PRÓPRIA', 'CAUÇÃO'),
              'S', '21881010' || :R);
    R = R + 1;
  END
END^

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NR INTEGER;
  DECLARE NDED INTEGER;
  DECLARE R INTEGER = 1;
  DECLARE X INTEGER;
  DECLARE J INTEGER;
  DECLARE F INTEGER;
  DECLARE FD INTEGER;
  DECLARE V NUMERIC(15,2);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  NR = MAXVALUE(60, N / 200);
  NDED = MAXVALUE(6, NR / 10);
  WHILE (R <= MAXVALUE(1000, N / 2)) DO BEGIN
    X = BENCH_H(R, 81, 100);
    FD = NULL;
    V = (BENCH_H(R, 82, 20000000) + 100) / 100.00;
    IF (X < 8) THEN BEGIN
      J = 1 + BENCH_H(R, 83, NDED);
      F = NR + J;
      FD = 1 + BENCH_H(J, 74, NR);
      IF (BENCH_H(R, 84, 10) = 0) THEN V = -V;
    END ELSE IF (X < 12) THEN
      F = NR + NDED + 1 + BENCH_H(R, 83, 8);
    ELSE BEGIN
      F = 1 + BENCH_H(R, 83, NR);
      IF (BENCH_H(R, 84, 20) = 0) THEN V = -V;
    END
    INSERT INTO RECEIT (FICHA, FICHADEDUZ, DTLAN, VAREC, HISTORICO)
      VALUES (:F, :FD, BENCH_DIA(BENCH_H(:R, 85, 365)), :V,
              IIF(:V < 0, 'RESTITUIÇÃO DE RECEITA', 'ARRECADAÇÃO DO DIA') || ' - GUIA ' || :R);
    R = R + 1;
  END
END^

------------------------------------------------------------------------------------------------
-- Commitments with their liquidations, invoices, payment orders, withholdings, bank shares and,
-- for advances, trips and documents
------------------------------------------------------------------------------------------------

EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE NDOT INTEGER;
  DECLARE NFICHA INTEGER;
  DECLARE NF INTEGER;
  DECLARE NCONV INTEGER;
  DECLARE NLIC INTEGER;
  DECLARE NR INTEGER;
  DECLARE NDED INTEGER;
  DECLARE I INTEGER = 1;
  DECLARE X INTEGER;
  DECLARE F INTEGER;
  DECLARE E SMALLINT;
  DECLARE CT CHAR(1);
  DECLARE GR CHAR(1);
  DECLARE MD CHAR(2);
  DECLARE EL CHAR(2);
  DECLARE TPEM CHAR(2);
  DECLARE DE INTEGER;
  DECLARE VADEM NUMERIC(15,2);
  DECLARE L INTEGER;
  DECLARE LN INTEGER;
  DECLARE DL INTEGER;
  DECLARE DP INTEGER;
  DECLARE DP1 INTEGER;
  DECLARE VL NUMERIC(15,2);
  DECLARE RESTO NUMERIC(15,2);
  DECLARE VS NUMERIC(15,2);
  DECLARE S INTEGER;
  DECLARE SN INTEGER;
  DECLARE QB INTEGER;
  DECLARE JB INTEGER;
  DECLARE CONTA VARCHAR(15);
  DECLARE PAGO SMALLINT;
  DECLARE DS INTEGER;
  DECLARE VT NUMERIC(15,2);
  DECLARE NEMPG VARCHAR(10);
  DECLARE OBJ VARCHAR(120);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  NDOT = MAXVALUE(200, N / 10);
  NFICHA = NDOT + MAXVALUE(12, NDOT / 20) + MAXVALUE(5, NDOT / 50);
  NF = MAXVALUE(100, N / 20);
  NCONV = MAXVALUE(10, N / 2000);
  NLIC = MAXVALUE(50, N / 100);
  NR = MAXVALUE(60, N / 200);
  NDED = MAXVALUE(6, NR / 10);
  WHILE (I <= N) DO BEGIN
    F = 1 + BENCH_H(I, 101, NFICHA);
    SELECT EMPRESA, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO FROM DESDIS WHERE FICHA = :F INTO :E, :CT, :GR, :MD, :EL;
    X = BENCH_H(I, 102, 100);
    IF (EL IN ('14', '33')) THEN TPEM = 'AD';
    ELSE IF (EL IN ('11', '13')) THEN TPEM = IIF(X < 90, 'ES', 'OR');
    ELSE TPEM = IIF(X < 62, 'OR', IIF(X < 82, 'ES', IIF(X < 96, 'GL', IIF(X < 98, 'RD', 'OR'))));
    DE = BENCH_H(I, 103, 365);
    IF (EL IN ('11', '13')) THEN VADEM = (BENCH_H(I, 104, 40000000) + 500000) / 100.00;
    ELSE IF (TPEM = 'AD') THEN VADEM = (BENCH_H(I, 104, 800000) + 20000) / 100.00;
    ELSE VADEM = (BENCH_H(I, 104, 8000000) + 5000) / 100.00;
    X = BENCH_H(I, 105, 10);
    L = IIF(TPEM = 'AD', 1, IIF(X < 6, 1, IIF(X < 9, 2, 3)));
    DP1 = NULL;
    IF (BENCH_H(I * 8 + 1, 113, 100) >= 5) THEN
      DP1 = MINVALUE(364, MINVALUE(364, DE + BENCH_H(I * 8 + 1, 111, 15)) + BENCH_H(I * 8 + 1, 112, 10));
    NEMPG = I;
    OBJ = DECODE(EL, '11', 'Folha de pagamento dos servidores', '13', 'Obrigações patronais sobre a folha',
                 '14', 'Adiantamento de diárias para viagem a serviço', '33', 'Adiantamento para aquisição de passagens',
                 '30', 'Aquisição de material de consumo', '36', 'Serviços prestados por pessoa física',
                 '39', 'Contratação de serviços de terceiros', '51', 'Execução de obras e instalações',
                 '52', 'Aquisição de equipamentos e material permanente', 'Despesa da reserva de contingência');
    INSERT INTO DESPES (PKEMP, PKEMPA, NEMPG, FICHA, CODIF, HISTO, CONVENIO, NUMLIC, CONTRATO, DATAE, VADEM, TPEM,
                        CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, PRODU, DTPAG)
      VALUES (:I, NULL, :NEMPG, :F, 1 + MINVALUE(BENCH_H(:I, 106, :NF), BENCH_H(:I, 107, :NF)),
              IIF(BENCH_H(:I, 108, 100) < 85, 1 + BENCH_H(:I, 109, 200), NULL),
              IIF(BENCH_H(:I, 110, 100) < 4, 1 + BENCH_H(:I, 114, :NCONV), NULL),
              IIF(BENCH_H(:I, 115, 100) < 40, 1 + BENCH_H(:I, 116, :NLIC), NULL),
              IIF(BENCH_H(:I, 117, 100) < 30, LPAD(BENCH_H(:I, 118, 999), 3, '0') || '/2013', NULL),
              BENCH_DIA(:DE), :VADEM, :TPEM, :CT, :GR, :MD, :EL, LPAD(BENCH_H(:I, 119, 20), 2, '0'),
              :OBJ || ' - empenho ' || :I || ' conforme processo administrativo nº ' || BENCH_H(:I, 120, 9000) || '/2013'
                   || IIF(BENCH_H(:I, 121, 4) = 0, ', com entrega parcelada e fiscalização da secretaria requisitante', ''),
              BENCH_DIA(:DP1));

    -- Liquidations, each with its payment order and bank shares unless left unpaid
    RESTO = VADEM;
    LN = 1;
    WHILE (LN <= L) DO BEGIN
      VL = IIF(LN = L, RESTO, VADEM / L);
      RESTO = RESTO - VL;
      DL = MINVALUE(364, DE + (LN - 1) * 30 + BENCH_H(I * 8 + LN, 111, 15));
      INSERT INTO DESLIQ (PKEMP, NUMSUB, NUMSUBA, DATAE, VADEM) VALUES (:I, :LN, NULL, BENCH_DIA(:DL), :VL);
      IF (TPEM <> 'AD' AND EL NOT IN ('11', '13') AND BENCH_H(I * 8 + LN, 122, 10) < 9) THEN
        INSERT INTO NOTA (PKEMP, NOTA, SERIE, VALOR, DTLAN)
          VALUES (:I, LPAD(BENCH_H(:I * 8 + :LN, 123, 999999), 6, '0'),
                  DECODE(BENCH_H(:I * 8 + :LN, 124, 4), 0, '1', 1, 'A', 2, 'U', 'E'),
                  IIF(BENCH_H(:I * 8 + :LN, 125, 1000) = 0, NULL, :VL), BENCH_DIA(:DL));
      PAGO = IIF(BENCH_H(I * 8 + LN, 113, 100) >= 5, 1, 0);
      IF (PAGO = 1) THEN BEGIN
        DP = MINVALUE(364, DL + BENCH_H(I * 8 + LN, 112, 10));
        INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, DTLAN, VALOR) VALUES (:I, :LN, :LN, BENCH_DIA(:DP), :VL);
        IF (EL IN ('11', '13')) THEN BEGIN
          INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (:I, :LN, :NR + :NDED + 1, :VL * 0.11);
          INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (:I, :LN, :NR + :NDED + 2, :VL * 0.075);
          IF (BENCH_H(I * 8 + LN, 126, 10) = 0) THEN
            INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (:I, :LN, :NR + :NDED + 4 + BENCH_H(:I, 127, 4), :VL * 0.02);
        END ELSE IF (EL IN ('36', '39', '51') AND BENCH_H(I * 8 + LN, 126, 10) < 4) THEN BEGIN
          INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (:I, :LN, :NR + :NDED + 3, :VL * 0.05);
          INSERT INTO DESCSUB (PKEMP, NUMSUB, FICHA, VALOR) VALUES (:I, :LN, :NR + :NDED + 2, :VL * 0.015);
        END
        X = BENCH_H(I * 8 + LN, 128, 100);
        S = IIF(X < 75, 1, IIF(X < 90, 2, IIF(X < 96, 3, 4 + BENCH_H(I * 8 + LN, 129, 3))));
        SELECT QTD FROM BENCH_NBANCO WHERE EMPRESA = :E INTO :QB;
        JB = BENCH_H(I * 8 + LN, 130, QB);
        VT = VL;
        SN = 1;
        WHILE (SN <= S) DO BEGIN
          VS = IIF(SN = S, VT, VL / S);
          VT = VT - VS;
          SELECT CONTA FROM BENCH_BANCO WHERE EMPRESA = :E AND J = MOD(:JB + :SN, :QB) INTO :CONTA;
          X = BENCH_H(I * 64 + LN * 8 + SN, 131, 100);
          INSERT INTO RATEIO_PAGAMENTO (EMPRESA, PKEMP, NUMSUB, NEMPG, DTLAN, CONTA, VALOR, CHEQN)
            VALUES (:E, :I, :LN, :NEMPG, BENCH_DIA(:DP), :CONTA, :VS,
                    IIF(:X < 65, 'TRANSF ' || LPAD(BENCH_H(:I * 64 + :LN * 8 + :SN, 132, 999999), 6, '0'),
                    IIF(:X < 85, LPAD(BENCH_H(:I * 64 + :LN * 8 + :SN, 132, 999999), 6, '0'),
                    IIF(:X < 92, 'DOC ' || BENCH_H(:I * 64 + :LN * 8 + :SN, 132, 99999),
                    IIF(:X < 97, 'DESCONTO EM FOLHA', NULL)))));
          SN = SN + 1;
        END
      END
      LN = LN + 1;
    END
    -- Now and then a liquidation is partly annulled, in its month or a later one
    IF (BENCH_H(I, 133, 50) = 0) THEN BEGIN
      LN = 1 + BENCH_H(I, 134, L);
      DL = MINVALUE(364, DE + (LN - 1) * 30 + BENCH_H(I * 8 + LN, 111, 15) + BENCH_H(I, 135, 40));
      INSERT INTO DESLIQ (PKEMP, NUMSUB, NUMSUBA, DATAE, VADEM)
        VALUES (:I, :L + 1, :LN, BENCH_DIA(:DL), -(:VADEM / :L) * (1 + BENCH_H(:I, 136, 5)) / 10);
    END

    -- Advances: the trips (a ticket for fares, none or an empty number for daily allowances) and
    -- the documents of the accounting for them
    IF (TPEM = 'AD') THEN BEGIN
      DL = MINVALUE(364, DE + BENCH_H(I * 8 + 1, 111, 15));
      X = BENCH_H(I, 141, 100);
      S = IIF(X < 5, 0, IIF(X < 90, 1, 2));
      SN = 1;
      WHILE (SN <= S) DO BEGIN
        DS = MINVALUE(364, DL + 2 + BENCH_H(I * 4 + SN, 142, 10));
        INSERT INTO DESPESAD (PKEMP, NUMBILH, DATASAI, HORASAI, DATACHE, HORACHE, DESTINO, MATRICULA, NOMESERV, MOTIVO,
                              VALORBILH, DATABILH)
          VALUES (:I,
                  IIF(:EL = '33', '957' || LPAD(BENCH_H(:I * 4 + :SN, 143, 999999999), 10, '0'),
                      IIF(BENCH_H(:I * 4 + :SN, 144, 2) = 0, NULL, '')),
                  BENCH_DIA(:DS), LPAD(5 + BENCH_H(:I * 4 + :SN, 145, 14), 2, '0') || ':' || LPAD(BENCH_H(:I * 4 + :SN, 146, 60), 2, '0'),
                  BENCH_DIA(:DS + 1 + BENCH_H(:I * 4 + :SN, 147, 4)),
                  LPAD(8 + BENCH_H(:I * 4 + :SN, 148, 14), 2, '0') || ':' || LPAD(BENCH_H(:I * 4 + :SN, 149, 60), 2, '0') || ':00',
                  DECODE(BENCH_H(:I * 4 + :SN, 150, 6), 0, 'CURITIBA/PR', 1, 'BRASÍLIA/DF', 2, 'SÃO PAULO/SP',
                         3, 'FLORIANÓPOLIS/SC', 4, 'PONTA GROSSA/PR', 'FOZ DO IGUAÇU/PR'),
                  IIF(BENCH_H(:I * 4 + :SN, 151, 100) = 0, NULL, LPAD(BENCH_H(:I, 152, 99999), 6, '0')),
                  DECODE(BENCH_H(:I, 153, 6), 0, 'JOÃO', 1, 'MARIA', 2, 'JOSÉ', 3, 'ANA', 4, 'ANTÔNIO', 'LÚCIA')
                    || ' ' || DECODE(BENCH_H(:I, 154, 5), 0, 'DA SILVA', 1, 'GONÇALVES', 2, 'PEREIRA', 3, 'ASSUNÇÃO', 'SOUZA'),
                  DECODE(BENCH_H(:I * 4 + :SN, 155, 4), 0, 'Participação em curso de capacitação',
                         1, 'Reunião técnica na secretaria de estado', 2, 'Acompanhamento de convênio junto ao ministério',
                         'Transporte de paciente para tratamento fora do domicílio') || ' - viagem ' || :SN,
                  IIF(:EL = '33' AND BENCH_H(:I * 4 + :SN, 156, 100) > 0, :VADEM / :S, NULL),
                  IIF(:EL = '33', BENCH_DIA(:DL - BENCH_H(:I * 4 + :SN, 157, 3)), NULL));
        SN = SN + 1;
      END
      S = 1 + BENCH_H(I, 158, 3);
      SN = 1;
      WHILE (SN <= S) DO BEGIN
        INSERT INTO DESPESADDOC (PKEMP, DOCUMENTO, DATA, TOTAL)
          VALUES (:I, IIF(:EL = '33', 'BILHETE ', 'RECIBO ') || :SN, BENCH_DIA(:DL + 3), :VADEM / :S);
        SN = SN + 1;
      END
    END
    I = I + 1;
  END
END^

-- Annulments of commitments: part of a commitment, dated with it or up to two months later; a few
-- name a commitment that is not registered
EXECUTE BLOCK AS
  DECLARE N INTEGER;
  DECLARE A INTEGER = 1;
  DECLARE P INTEGER;
  DECLARE F INTEGER;
  DECLARE CODIF INTEGER;
  DECLARE D DATE;
  DECLARE V NUMERIC(15,2);
  DECLARE CT CHAR(1);
  DECLARE GR CHAR(1);
  DECLARE MD CHAR(2);
  DECLARE EL CHAR(2);
  DECLARE NEMPG VARCHAR(10);
BEGIN
  SELECT EMPENHOS FROM BENCH_PARAMETROS INTO :N;
  WHILE (A <= N * 3 / 100) DO BEGIN
    P = 1 + BENCH_H(A, 161, N);
    SELECT FICHA, CODIF, DATAE, VADEM, CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, NEMPG FROM DESPES WHERE PKEMP = :P
      INTO :F, :CODIF, :D, :V, :CT, :GR, :MD, :EL, :NEMPG;
    INSERT INTO DESPES (PKEMP, PKEMPA, NEMPG, FICHA, CODIF, HISTO, CONVENIO, NUMLIC, CONTRATO, DATAE, VADEM, TPEM,
                        CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO, PRODU, DTPAG)
      VALUES (:N + :A, IIF(BENCH_H(:A, 162, 100) < 3, :N * 2 + :A, :P), :N + :A, :F, :CODIF, NULL, NULL, NULL, NULL,
              MINVALUE(DATE '2013-12-31', DATEADD(BENCH_H(:A, 163, 60) DAY TO :D)),
              -(:V * (1 + BENCH_H(:A, 164, 10)) / 10), IIF(BENCH_H(:A, 165, 5) = 0, 'DA', 'AN'),
              :CT, :GR, :MD, :EL, '00', 'Anulação ' || IIF(BENCH_H(:A, 164, 10) = 9, 'total', 'parcial') || ' do empenho '
                || :NEMPG || ' - ' || DECODE(BENCH_H(:A, 166, 3), 0, 'material entregue a menor',
                                             1, 'serviço não executado', 'saldo não utilizado'), NULL);
    A = A + 1;
  END
END^

SET TERM ; ^
COMMIT;

DROP TABLE BENCH_UNIDADE;
DROP TABLE BENCH_ANALITICA;
DROP TABLE BENCH_BANCO;
DROP TABLE BENCH_NBANCO;
DROP FUNCTION BENCH_H;
DROP FUNCTION BENCH_DIA;
DROP FUNCTION BENCH_DV;
DROP FUNCTION BENCH_CODRE;
DROP FUNCTION BENCH_DATA_DECRETO;
DROP TABLE BENCH_PARAMETROS;
COMMIT;
