-- The installed database of Wrenfold (db/db.accdb, an SQLCipher file under the database
-- password). wf_makedb builds the file from this text and adds the first user. The programs
-- never create it. When they open a database of an earlier schema version (user_version), or one
-- that lacks part of this schema, they make the tables and fields it lacks, run the part after
-- the "upgrade" line below over it, refill sfmx_hj from the charge lines when it cannot be
-- trusted, check the result against this schema and only then raise its version, all in one
-- transaction (db/create_database.cpp).
--
-- Declared types tell the database layer how to read a field: DATETIME (stored as the text
-- 'YYYY-MM-DD HH:MM:SS'), BOOLEAN (yes/no, stored as 1 or 0), INTEGER, DOUBLE, TEXT(n), BLOB.
-- Text sizes are not enforced by the database; the windows limit what can be typed.

-- The schema version: raise it with every change, and make the change in the upgrade part.
PRAGMA user_version = 2;

-- Customers, one record per vehicle.
CREATE TABLE khb (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    khmc   TEXT(50),    -- plate number
    qcxh   TEXT(50),    -- car model
    VIN    TEXT(50),    -- vehicle identification number
    fdjhm  TEXT(50),    -- engine number
    zsxm   TEXT(50),    -- owner's name
    lxdh   TEXT(50),    -- phone
    bz     TEXT(255),   -- remark
    lxrdz  TEXT(255),
    ycrq   DATETIME
);

-- Work orders. A customer who still has orders cannot be deleted (no action on delete).
CREATE TABLE wxd (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    kh_id  INTEGER REFERENCES khb (id),
    jdrq   DATETIME,    -- date the car came in (date only)
    bz     TEXT(255),   -- order remark
    fwxm   TEXT(50),    -- name of the chosen service item
    zffs   TEXT(20),    -- payment method; NULL = unpaid
    czy    TEXT(20),    -- user who opened the order
    gls    INTEGER,     -- odometer reading, km
    xcby   INTEGER,     -- maintenance interval, km
    kdsj   DATETIME DEFAULT (datetime('now', 'localtime')),  -- time the order was opened
    zf     BOOLEAN DEFAULT 0,
    xgr    TEXT(20),    -- user who last changed the order
    xgrq   DATETIME     -- time of the last change
);

-- Charge lines; deleting an order deletes its lines.
CREATE TABLE sfmx (
    ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    wxd_id INTEGER REFERENCES wxd (id) ON DELETE CASCADE,
    sfxm   TEXT(100),   -- charge content
    xh     TEXT(50),    -- size and model (规格型号)
    sl     DOUBLE,      -- quantity
    dw     TEXT(20),    -- unit
    dj     DOUBLE,      -- unit price
    je     DOUBLE,      -- amount
    bz     TEXT(255)    -- line remark
);

-- Order totals: one row per order that has charge lines, hj = the sum of its lines' je.
-- Kept by the triggers below instead of being a grouped view: the order list left-joins the
-- totals to every order it pages through, and a grouped view there is summed over all charge
-- lines on every query. No column is named like a field of wxd.
CREATE TABLE sfmx_hj (
    wxd_id INTEGER PRIMARY KEY,
    hj     DOUBLE
);

-- Charge categories, listed by px.
CREATE TABLE xmfl (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    flmc   TEXT(50),    -- category name
    px     INTEGER      -- 1-based position in the list
);

-- Charge items. flid names an xmfl record but is no enforced reference: a deleted category
-- leaves its items as they are.
CREATE TABLE sfxmlb (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    xmmc   TEXT(100),   -- item name
    flid   INTEGER,     -- category id (xmfl.id)
    ggxh   TEXT(50),    -- size and model (规格型号)
    dw     TEXT(20),    -- unit
    dj     DOUBLE,      -- unit price
    bz     TEXT(255),   -- remark
    kssr   TEXT(100)    -- quick-entry code
);

-- Service items.
CREATE TABLE fwxm (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    xmmc   TEXT(50),    -- item name
    bybj   BOOLEAN DEFAULT 0  -- maintenance item
);

-- Users; id 1 is the super administrator. mm and qx hold sealed values.
CREATE TABLE yhb (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    yh     TEXT(20),    -- user name
    mm     TEXT(255),   -- sealed password
    qx     TEXT(255)    -- sealed role text
);

-- Print settings, one record.
CREATE TABLE dyjsz (
    dyj     TEXT(255),  -- printer name
    zzlx    INTEGER,    -- paper type
    zzfx    INTEGER,    -- orientation: 0 portrait, 1 landscape
    sfdyewm BOOLEAN,    -- print the QR picture
    bdhs    INTEGER,    -- form line count
    sbj     INTEGER,    -- margins in 0.1 mm: top, bottom, left, right
    xbj     INTEGER,
    zbj     INTEGER,
    ybj     INTEGER,
    bt      TEXT(255),  -- print title
    ewm     BLOB,       -- QR picture
    db1     TEXT(255),  -- company name
    db2     TEXT(255),  -- address and phone
    db3     TEXT(255)   -- business scope
);

-- General settings, one record; read and written by position: the first field is the number of
-- hours during which an order may still be modified.
CREATE TABLE sz (
    xgsj    DOUBLE
);

INSERT INTO sz (xgsj) VALUES (24);

INSERT INTO dyjsz (dyj, zzlx, zzfx, sfdyewm, bdhs, sbj, xbj, zbj, ybj, bt, ewm, db1, db2, db3)
VALUES (NULL, 2, 0, 0, 10, 100, 100, 100, 100, '车辆维修结算单', NULL,
        '（公司名称）', '（地址、电话）', '（业务范围）');

-- upgrade --------------------------------------------------------------------------------------
-- Everything from here on is run again over a database of any earlier version, so every
-- statement must leave a database that already has what it makes as it is (IF NOT EXISTS; a
-- changed trigger or index is dropped IF EXISTS and made again).

CREATE TRIGGER IF NOT EXISTS sfmx_hj_after_insert AFTER INSERT ON sfmx WHEN NEW.wxd_id IS NOT NULL
BEGIN
    DELETE FROM sfmx_hj WHERE wxd_id = NEW.wxd_id;
    INSERT INTO sfmx_hj (wxd_id, hj)
        SELECT wxd_id, sum(je) FROM sfmx WHERE wxd_id = NEW.wxd_id GROUP BY wxd_id;
END;

CREATE TRIGGER IF NOT EXISTS sfmx_hj_after_delete AFTER DELETE ON sfmx WHEN OLD.wxd_id IS NOT NULL
BEGIN
    DELETE FROM sfmx_hj WHERE wxd_id = OLD.wxd_id;
    INSERT INTO sfmx_hj (wxd_id, hj)
        SELECT wxd_id, sum(je) FROM sfmx WHERE wxd_id = OLD.wxd_id GROUP BY wxd_id;
END;

CREATE TRIGGER IF NOT EXISTS sfmx_hj_after_update AFTER UPDATE OF wxd_id, je ON sfmx
BEGIN
    DELETE FROM sfmx_hj WHERE wxd_id IN (OLD.wxd_id, NEW.wxd_id);
    INSERT INTO sfmx_hj (wxd_id, hj)
        SELECT wxd_id, sum(je) FROM sfmx WHERE wxd_id IN (OLD.wxd_id, NEW.wxd_id) GROUP BY wxd_id;
END;

CREATE INDEX IF NOT EXISTS khb_khmc ON khb (khmc);
-- The order list counts "unpaid" from this index instead of reading every order: it holds
-- the fields the list filters on in wxd (a plate goes through wxd_kh_id, a period through
-- wxd_jdrq). An earlier schema had wxd_id in its place.
DROP INDEX IF EXISTS wxd_id;
CREATE INDEX IF NOT EXISTS wxd_list ON wxd (id, kh_id, zffs);
CREATE INDEX IF NOT EXISTS wxd_kh_id ON wxd (kh_id);
CREATE INDEX IF NOT EXISTS wxd_jdrq ON wxd (jdrq);
CREATE INDEX IF NOT EXISTS wxd_kdsj ON wxd (kdsj);
CREATE INDEX IF NOT EXISTS sfmx_wxd_id ON sfmx (wxd_id);
CREATE INDEX IF NOT EXISTS sfxmlb_flid ON sfxmlb (flid);
