-- Schema of the seed catalogue store "RUVuziveziv.sqlite" (built at build time by tools/seed-store;
-- the app itself never creates tables).
--
-- Ids, flags and priorities have integer affinity, so a value bound as text ("19", "1") is stored
-- as a number: it then equals the same number written bare, and priorities sort as numbers.
-- Text that is not a number stays text.

CREATE TABLE hd_wallpaper_groups (
    id        INT NOT NULL PRIMARY KEY,
    name      TEXT,
    priority  INT,
    is_active INT
);

CREATE TABLE hd_wallpaper_categories (
    id        INT NOT NULL PRIMARY KEY,
    name      TEXT,
    icon      TEXT,
    priority  INT,
    isnew     INT NOT NULL DEFAULT 0,
    group_id  INT,
    is_active INT,
    sync_time TEXT
);

-- One wallpaper may be listed in several categories; (id, category_id) keeps a list stored twice
-- from doubling its rows.
CREATE TABLE hd_wallpaper_images (
    id          INT NOT NULL,
    small_link  TEXT,
    large_link  TEXT,
    category_id INT NOT NULL,
    isfavs      INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id, category_id)
);

CREATE INDEX hd_wallpaper_images_by_category ON hd_wallpaper_images (category_id);

-- The home category "0": in no group and not active, so never listed, but its row carries the
-- sync stamp that lets the home list be used for a day and cleared once it is stale.
INSERT INTO hd_wallpaper_categories (id, name, icon, priority, isnew, group_id, is_active, sync_time)
VALUES (0, 'Home', '', 0, 0, 0, 0, NULL);
